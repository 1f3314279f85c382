// The INI file through SimpleIni in its byte mode: section and key names compare ignoring ASCII
// case (CSimpleIniA), and no character conversion happens, so code page 932 bytes pass through.

#include "platform/IniFile.h"

#define SI_NO_CONVERSION
// Debian's header keeps the template bodies behind this switch; we instantiate them here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unistd.h>

#include "base/Convert.h"
#include "base/PathText.h"

namespace folioscope {

namespace {

enum class ReadResult { Ok, Missing, Failed };

// The whole file as bytes. A file that does not exist is not an error: it reads as empty.
ReadResult ReadWholeFile(const std::string& fileName, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? ReadResult::Failed : ReadResult::Ok;
}

bool WriteWholeFile(const std::string& fileName, const std::string& bytes) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

// Loads the file into `ini`; false when it exists but cannot be read or parsed.
bool LoadIni(const std::string& fileName, CSimpleIniA& ini) {
  std::string bytes;
  const ReadResult result = ReadWholeFile(fileName, bytes);
  if (result == ReadResult::Failed) return false;
  return ini.LoadData(bytes.data(), bytes.size()) >= 0;
}

// One pair of matching quotes around a value is not part of it, as the profile functions read.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The optional sign and the decimal digits the value starts with, as a number; 0 when no digit
// follows or the number does not fit 32 bits.
int32_t LeadingInteger(std::string_view value) {
  size_t end = 0;
  if (end < value.size() && (value[end] == '+' || value[end] == '-')) ++end;
  const size_t digitsStart = end;
  while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
  if (end == digitsStart) return 0;
  return StrToIntDef(value.substr(0, end), 0);
}

}  // namespace

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t def) const {
  CSimpleIniA ini;
  // With duplicate keys kept apart, the lookup finds the first one, as the profile functions do.
  ini.SetMultiKey(true);
  if (!LoadIni(fileName_, ini)) return def;
  const char* value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return def;
  const std::string_view text = Unquote(value);
  if (text.empty()) return def;
  return LeadingInteger(text);
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  CSimpleIniA ini;
  ini.SetSpaces(false);
  // A file we cannot read is left alone rather than replaced by one holding a single key.
  if (!LoadIni(fileName_, ini)) return false;
  // Without multi-key mode an existing key is updated where it stands, keeping its spelling.
  if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
  std::string bytes;
  if (ini.Save(bytes) < 0) return false;
  return WriteWholeFile(fileName_, bytes);
}

std::string ExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    // The link may have been cut to the buffer's size: try again with a larger one.
    path.resize(path.size() * 2);
  }
}

std::string ExecutableDir() {
  const std::string path = ExecutablePath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string ChangeExtensionToIni(const std::string& path) {
  return ChangeFileExt(path, ".ini");
}

std::string IniPathForExecutable() {
  const std::string path = ExecutablePath();
  if (path.empty()) return {};
  return ChangeExtensionToIni(path);
}

}  // namespace folioscope
