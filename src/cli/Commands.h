// The four commands of folioscope-cli. `modern` is the analyzer's reading mode
// (TPDFAnalyst::SetModern). Each writes its result and returns normally on success;
// a failure (a file that cannot be analysed, a refused listing, an output file that cannot be
// written) leaves as folioscope::Exception carrying the program's message, which main prints
// before it exits with status 1.
#pragma once

#include <string>

#include "pdf/PDFAnalyst.h"
#include "report/CsvReport.h"

namespace folioscope::cli {

// "Name: value" lines (UTF-8, LF) of everything the analyzer found, in a fixed order.
std::string FormatStructure(const TPDFAnalyst& analyst);
// Loads `pdfPath` and prints FormatStructure on standard output.
void RunStructure(const std::string& pdfPath, bool modern = false);

// The fifteen report lines of `pdfPath`: UTF-8 on standard output, or, with an output path,
// the code page 932 bytes with CR LF the window's save command writes. A file whose table
// holds no object gives no lines, as the window shows nothing for it.
void RunReport(const std::string& pdfPath, const std::string& outputPath, bool modern = false);

// The outline of `pdfPath` as the window lists it (titles masked to ASCII), indented or as CSV
// lines; output as RunReport. An encrypted file is refused with the listing's own message.
// `withPages` adds each bookmark's page and label (ReadBookmarks).
void RunBookmarks(const std::string& pdfPath, bool csvMode, const std::string& outputPath,
                  bool modern = false, bool withPages = false);

// The structure, report or bookmarks of `pdfPath` as one JSON document (UTF-8) on standard
// output. A file that cannot be analysed (or whose listing is refused) gives a document with
// its path and the message, the message on standard error too, and status 1; otherwise 0.
// `withPages` adds "page" and "pageLabel" to every bookmark.
enum class TJsonCommand { Structure, Report, Bookmarks };
int RunJson(TJsonCommand command, const std::string& pdfPath, bool modern = false,
            bool withPages = false);

// What the batch run is given on the command line.
struct TCsvArguments {
  std::string folder;     // the folder searched, when filesFrom is empty
  bool includeSubfolders = true;
  std::string filesFrom;  // the list of paths ("-": standard input), instead of a folder
  bool nulSeparated = false;
  std::string output;     // the CSV or JSON Lines file; "-": standard output
  std::string log;        // empty: beside the output, or on standard error for output "-"
  bool modern = false;
  int jobs = 0;           // 0: one per processor
  TBatchFormat format = TBatchFormat::Csv;
};

// The batch run over a folder or a list into the output (CSV lines or, by `format`, JSON
// Lines) and its log, with a progress bar on standard error when that is a terminal; Ctrl+C
// stops the run as the stop button does. Returns the exit status: 0 for a complete run, 1
// after a stop (with a message).
int RunCsv(const TCsvArguments& args);

}  // namespace folioscope::cli
