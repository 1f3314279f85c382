#include "report/DocumentReport.h"

#include <array>
#include <string_view>

#include "base/CodePage932.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFRect.h"
#include "report/Regional.h"
#include "report/ReportTexts.h"

namespace folioscope {

namespace {

// The labels with their padding: lines 1-8 put the colon at byte 15, lines 9-15 at byte 23
// (a full-width character counts two bytes in code page 932).
constexpr std::array<std::string_view, 8> kInfoLabels = {
    "タイトル      : ", "サブタイトル  : ", "作成者        : ", "キーワード    : ",
    "作成          : ", "PDF変換       : ", "作成日時      : ", "変更日時      : ",
};
constexpr std::string_view kFileSize = "ファイルサイズ        : ";
constexpr std::string_view kBytes = " バイト";
constexpr std::string_view kSecurity = "セキュリティ(暗号化)  : ";
constexpr std::string_view kVersion = "PDFバージョン         : ";
constexpr std::string_view kPaperSize = "用紙サイズ            : ";
constexpr std::string_view kMillimetres = " ミリ";
constexpr std::string_view kPageCount = "ページ数              : ";
constexpr std::string_view kWebOptimized = "Web表示用に最適化     : ";
constexpr std::string_view kTagged = "タグ付きPDF           : ";

std::string Cp(std::string_view utf8) { return Utf8ToCp932(utf8); }

std::string YesNo(bool flag) { return Cp(flag ? kYesText : kNoText); }

void AddInfoLines(TPDFAnalyst& analyst, const TDocumentInformation& record, TStringList& lines) {
  if (!analyst.TextsReadable()) {
    for (std::string_view label : kInfoLabels) lines.Add(Cp(label) + Cp(kEncryptedText));
    return;
  }
  const std::array<std::string, 8> values = {
      record.Title(),
      record.Subject(),
      record.Author(),
      record.Keywords(),
      record.Creator(),
      record.Producer(),
      FormatPDFDate(record.CreationDate()),
      FormatPDFDate(record.ModDate()),
  };
  for (size_t i = 0; i < values.size(); ++i) lines.Add(Cp(kInfoLabels[i]) + values[i]);
}

void AddFileLines(TPDFAnalyst& analyst, TStringList& lines) {
  // The whole 64-bit size: a file of 2 GiB or more must not show a wrapped count.
  const int64_t size = analyst.Stream() != nullptr ? analyst.Stream()->Size() : 0;
  const TPDFRect& box = analyst.MediaBox();
  const std::string millimetres = Cp(kMillimetres);
  lines.Add(Cp(kFileSize) + FormatThousands(size) + Cp(kBytes));
  lines.Add(Cp(kSecurity) + YesNo(analyst.Encrypted()));
  lines.Add(Cp(kVersion) + analyst.Version());
  const TPaperSize paper = PaperSizeOf(box);
  lines.Add(Cp(kPaperSize) + std::to_string(paper.widthMm) + millimetres + " x " +
            std::to_string(paper.heightMm) + millimetres);
  lines.Add(Cp(kPageCount) + std::to_string(analyst.PageCount()));
  lines.Add(Cp(kWebOptimized) + YesNo(analyst.WebOptimized()));
  lines.Add(Cp(kTagged) + YesNo(analyst.Tagged()));
}

}  // namespace

void BuildReportLines(TPDFAnalyst& analyst, TStringList& reportLines) {
  // The record lives for this call only and goes on every way out.
  TDocumentInformation record;
  record.LoadFromAnalyst(&analyst, true);
  AddInfoLines(analyst, record, reportLines);
  AddFileLines(analyst, reportLines);
}

void BuildDocumentReport(TPDFAnalyst& analyst, bool csvMode, TStringList& reportLines,
                         TStringList& bookmarkLines, bool withPages) {
  BuildReportLines(analyst, reportLines);
  // An encrypted file's outline is not read at all, unless the modern reading decrypts its
  // texts; its bookmark list then stays empty.
  if (analyst.TextsReadable()) ReadBookmarks(&analyst, false, bookmarkLines, csvMode, withPages);
}

}  // namespace folioscope
