#include "pdf/PDFObjectStrings.h"

#include "base/ByteClass.h"
#include "pdf/PDFDirectValue.h"

namespace folioscope {

namespace {

void AppendLiteral(std::string& out, std::string_view bytes) {
  out += '(';
  for (const char c : bytes) {
    switch (c) {
      case '(': case ')': case '\\': out += '\\'; out += c; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c; break;
    }
  }
  out += ')';
}

constexpr std::string_view kObjectEnd = "\nendobj\n";

}  // namespace

std::string CopyObjectConvertingStrings(TStream& stream, const TStringConverter& convert) {
  std::string out;
  // The regular bytes since the last delimiter or blank, kept up to one byte longer than a
  // keyword, so that a longer word never equals one; a word after "/" is a name, never one.
  std::string word;
  bool inName = false;
  for (;;) {
    const int b = stream.ReadByte();
    if (b >= 0 && !IsPdfWhiteSpace(b) && !IsPdfDelimiter(b)) {
      out += static_cast<char>(b);
      if (word.size() < 7) word += static_cast<char>(b);
      continue;
    }
    if (!inName && word == "stream") {
      out.erase(out.size() - word.size());
      return out + "endobj\n";
    }
    if (!inName && word == "endobj") return out + "\n";
    word.clear();
    inName = false;
    if (b < 0) return out + std::string(kObjectEnd);
    if (b == '/') {
      inName = true;
    } else if (b == '%') {
      // A comment runs to the line end; a "(" in it begins no string.
      int c = b;
      do {
        out += static_cast<char>(c);
        c = stream.ReadByte();
      } while (c >= 0 && c != '\r' && c != '\n');
      if (c >= 0) stream.Seek(-1);
      continue;
    } else if (b == '<' || b == '(') {
      const int64_t start = stream.Position() - 1;
      if (b == '<') {
        const int next = stream.ReadByte();
        if (next == '<') {
          out += "<<";
          continue;
        }
        if (next >= 0) stream.Seek(-1);
      }
      stream.SetPosition(start);
      TDirectValue value;
      if (ReadDirectValue(stream, value) && value.Is(TDirectType::String)) {
        AppendLiteral(out, convert(value.Text));
        continue;
      }
      if (b == '(') {
        // Only the stream's end stops a literal string.
        AppendLiteral(out, {});
        return out + std::string(kObjectEnd);
      }
      // Not a hexadecimal string: the byte stands as it is.
      stream.SetPosition(start + 1);
    }
    out += static_cast<char>(b);
  }
}

}  // namespace folioscope
