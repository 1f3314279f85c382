// The batch run: search, analysis of each file into one CSV line, and the CSV file and its log.

#include "CsvReport.h"

#include <cstdio>
#include <string_view>

#include "CodePage932.h"
#include "DocumentInformation.h"
#include "PDFAnalyst.h"
#include "PDFBookMark.h"
#include "PathText.h"
#include "Regional.h"

namespace folioscope {

namespace {

constexpr std::string_view kSearchingCaption = "PDFファイルを検索中・・・。";
constexpr std::string_view kAnalysingCaption = "PDFファイルを解析中・・・。";
constexpr std::string_view kEncrypted = "暗号化";
constexpr std::string_view kYes = "はい";
constexpr std::string_view kNo = "いいえ";
constexpr std::string_view kRule =
    "% -----------------------------------------------------------------------------";
constexpr std::string_view kInputLabel = "%  入力             : ";
constexpr std::string_view kOutputLabel = "%  出力             : ";
constexpr std::string_view kFileCountLabel = "%  PDFファイル数    : ";
constexpr std::string_view kErrorCountLabel = "%  エラーファイル数 : ";
constexpr std::string_view kElapsedLabel = "%  所要時間         : ";
constexpr std::string_view kMilliseconds = " ミリ秒";
constexpr std::string_view kErrorListRule =
    "##### エラーリスト ############################################################";
constexpr std::string_view kErrorListNote =
    "(これらのファイルは破損しているか対応できない形式です。)";
constexpr std::string_view kRepairedListRule =
    "##### 修復リスト ##############################################################";
constexpr std::string_view kRepairedListNote =
    "(これらのファイルは破損していたため、修復して読み込みました。)";

// A double quote, the text, a double quote, a comma.
void AddQuoted(std::string& line, std::string_view text) {
  line += '"';
  line += text;
  line += "\",";
}

// A comma alone for an empty text, else the quoted form.
void AddOptional(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += ',';
  } else {
    AddQuoted(line, text);
  }
}

void AddYesNo(std::string& line, bool flag) { AddQuoted(line, Utf8ToCp932(flag ? kYes : kNo)); }

// The sixteen comma-terminated fields of one analysed file.
std::string ComposeRow(TPDFAnalyst& analyst, const TFolioscope& record, const std::string& path) {
  std::string line;
  if (analyst.Encrypted()) {
    const std::string encrypted = Utf8ToCp932(kEncrypted);
    for (int i = 0; i < 8; ++i) AddQuoted(line, encrypted);
  } else {
    for (const std::string* text : {&record.Title(), &record.Subject(), &record.Author(),
                                    &record.Keywords(), &record.Creator(), &record.Producer()}) {
      AddOptional(line, QuoteCSVField(*text));
    }
    AddOptional(line, FormatPDFDate(record.CreationDate()));
    AddOptional(line, FormatPDFDate(record.ModDate()));
  }
  const TPDFRect& box = analyst.MediaBox();
  AddQuoted(line, FormatThousands(analyst.Stream()->Size()));
  AddYesNo(line, analyst.Encrypted());
  AddQuoted(line, analyst.Version());
  AddQuoted(line, std::to_string(PointsToMillimetres(RectWidth(box))) + "x" +
                      std::to_string(PointsToMillimetres(RectHeight(box))));
  AddQuoted(line, std::to_string(analyst.PageCount()));
  AddYesNo(line, analyst.WebOptimized());
  AddYesNo(line, analyst.Tagged());
  AddQuoted(line, QuoteCSVField(Utf8ToCp932(path)));
  return line;
}

// i * 100 / (n - 1) rounded half up; 100 when there is one file.
int32_t ProgressPosition(int32_t index, int32_t count) {
  if (count <= 1) return 100;
  const int64_t span = count - 1;
  return static_cast<int32_t>((static_cast<int64_t>(index) * 200 + span) / (2 * span));
}

// Analyses every file in order; stops after the current file on Escape or a set cancel flag.
// One analyzer serves every file; each load releases the previous file. The files that loaded
// only after a repair (modern reading) are also listed in `repaired`.
void AnalyseFiles(TPDFAnalyst& analyst, const TStringList& files, TStringList& rows,
                  TStringList& errors, TStringList& repaired, bool& cancel,
                  TCsvReportProgress& progress) {
  const int32_t count = files.Count();
  for (int32_t i = 0; i < count; ++i) {
    const std::string& path = files[i];
    try {
      analyst.LoadFromFile(path);
      TFolioscope record;  // empty for every file
      record.LoadFromAnalyst(&analyst, true);
      rows.Add(ComposeRow(analyst, record, path));
      if (analyst.Repaired()) repaired.Add(Utf8ToCp932(path));
    } catch (...) {
      // Whatever went wrong with this file, the run goes on; only its path is kept.
      errors.Add(Utf8ToCp932(path));
    }
    UpdateProgress(progress, 0, 100, ProgressPosition(i, count));
    if (progress.EscapePressed() || cancel) {
      cancel = true;
      break;
    }
  }
}

std::string Line(std::string_view label, std::string_view value) {
  return Utf8ToCp932(label) + std::string(value);
}

// The summary lines, then (when any file failed) the heading of the error list and the paths,
// then (when any file was repaired) a heading of its own and those paths.
TStringList ComposeLog(const std::string& folder, const std::string& outputPath, int32_t fileCount,
                       const TStringList& errors, const TStringList& repaired,
                       uint32_t startTick) {
  TStringList log;
  log.Add("% " + FormatLogTimestamp());
  log.Add(std::string(kRule));
  log.Add(Line(kInputLabel, Utf8ToCp932(folder)));
  log.Add(Line(kOutputLabel, Utf8ToCp932(outputPath)));
  log.Add(Line(kFileCountLabel, std::to_string(fileCount)));
  log.Add(Line(kErrorCountLabel, std::to_string(errors.Count())));
  const auto elapsed = static_cast<int32_t>(GetTickCount() - startTick);
  log.Add(Line(kElapsedLabel, std::to_string(elapsed)) + Utf8ToCp932(kMilliseconds));
  log.Add(std::string(kRule));
  log.Add("");
  if (!errors.Empty()) {
    log.Add(Utf8ToCp932(kErrorListRule));
    log.Add(Utf8ToCp932(kErrorListNote));
    log.Add("");
    for (const std::string& path : errors) log.Add(path);
  }
  if (!repaired.Empty()) {
    if (!errors.Empty()) log.Add("");
    log.Add(Utf8ToCp932(kRepairedListRule));
    log.Add(Utf8ToCp932(kRepairedListNote));
    log.Add("");
    for (const std::string& path : repaired) log.Add(path);
  }
  return log;
}

}  // namespace

void UpdateProgress(TCsvReportProgress& progress, int32_t minimum, int32_t maximum,
                    int32_t position) {
  progress.ProcessEvents();
  progress.SetProgress(minimum, maximum, position,
                       std::to_string(position) + "/" + std::to_string(maximum));
}

std::string LogPathFor(const std::string& outputPath) {
  // A CSV path that already ends in ".log" keeps its name whole, so the log cannot replace it.
  if (ExtractFileExt(outputPath) == ".log") return outputPath + ".log";
  return ChangeFileExt(outputPath, ".log");
}

void RunCsvReport(const std::string& folder, const std::string& outputPath, bool includeSubfolders,
                  bool& cancel, TCsvReportProgress& progress, bool modern, int /*jobs*/) {
  TPDFAnalyst analyst;  // holds the last file open until the run ends
  analyst.SetModern(modern);
  TStringList files;
  TStringList rows;
  TStringList errors;
  TStringList repaired;
  const uint32_t startTick = GetTickCount();

  progress.SetCaption(Utf8ToCp932(kSearchingCaption));
  progress.ShowSearching();
  if (includeSubfolders) {
    FindFilesRecursive(".pdf", folder, files, cancel, progress);
  } else {
    FindPdfFiles(folder, files);
  }
  progress.ShowAnalysing();
  if (cancel) return;  // a stop while searching writes nothing

  progress.SetCaption(Utf8ToCp932(kAnalysingCaption));
  AnalyseFiles(analyst, files, rows, errors, repaired, cancel, progress);
  rows.SaveToFile(outputPath);
  ComposeLog(folder, outputPath, files.Count(), errors, repaired, startTick)
      .SaveToFile(LogPathFor(outputPath));
}

}  // namespace folioscope
