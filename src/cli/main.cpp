// folioscope-cli: the analyzer, the document report, the bookmark listing and the batch CSV
// run for scripts and terminals. Exit status: 0 success, 1 the file could not be analysed or
// the run failed (the program's message on standard error), 2 a usage error (with the usage).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"

namespace {

using namespace folioscope;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// One record is bound to the options of all four subcommands. Parsing fills only the fields of the
// subcommand given, and the rest keep these defaults.
struct Arguments {
  std::string pdf;
  std::string output;
  bool csvMode = false;
  bool noSubfolders = false;
  bool modern = false;
  int jobs = 0;  // one per processor
  bool json = false;
  bool jsonLines = false;
  std::vector<std::string> csvPositionals;  // FOLDER OUTPUT, or OUTPUT alone with --files-from
  std::string filesFrom;
  bool nulSeparated = false;
  std::string log;
  bool pages = false;
};

// The analyzer's modern reading (versions 1.5 to 2.0, damaged files), as the window's
// 設定 > "PDF 1.5 以降も読み込む".
void AddModern(CLI::App* cmd, Arguments& args) {
  cmd->add_flag("--modern", args.modern, "Also read PDF 1.5 and later, and repair damaged files");
}

// --json on a command that prints one file's result: a JSON document instead of the text, on
// standard output only.
void AddJson(CLI::App& cmd, Arguments& args, CLI::Option* output) {
  // When the command has an output option, --json and it exclude each other, so "report --json -o
  // FILE" is a usage error. Structure passes null because it writes no file.
  auto* json = cmd.add_flag("--json", args.json, "Print one JSON document (UTF-8) instead of text");
  if (output != nullptr) json->excludes(output);
}

void AddStructure(CLI::App& app, Arguments& args) {
  auto* cmd = app.add_subcommand("structure", "What the analyzer found, one \"Name: value\" line each");
  AddModern(cmd, args);
  cmd->add_option("PDF", args.pdf, "The PDF file")->required();
  AddJson(*cmd, args, nullptr);
}

void AddReport(CLI::App& app, Arguments& args) {
  auto* cmd = app.add_subcommand("report", "The fifteen lines of the document report");
  auto* output =
      cmd->add_option("-o,--output", args.output, "Write the report to FILE (code page 932, CR LF)")
          ->option_text("FILE");
  AddModern(cmd, args);
  cmd->add_option("PDF", args.pdf, "The PDF file")->required();
  AddJson(*cmd, args, output);
}

void AddBookmarks(CLI::App& app, Arguments& args) {
  auto* cmd = app.add_subcommand("bookmarks", "The outline, indented or as CSV lines");
  auto* csv = cmd->add_flag("--csv", args.csvMode, "CSV lines whose leading commas give the depth");
  cmd->add_flag("--pages", args.pages,
                "Add the page each bookmark leads to and the label the document prints on it");
  auto* output =
      cmd->add_option("-o,--output", args.output, "Write the listing to FILE (code page 932, CR LF)")
          ->option_text("FILE");
  AddModern(cmd, args);
  cmd->add_option("PDF", args.pdf, "The PDF file")->required();
  AddJson(*cmd, args, output);
  // This exclusion names --json as text, which CLI11 looks up among the options already added, so
  // it has to come after AddJson.
  csv->excludes("--json");
}

void AddCsv(CLI::App& app, Arguments& args) {
  auto* cmd = app.add_subcommand(
      "csv",
      "One CSV line (with --jsonl one JSON line) of document information per PDF file of a "
      "folder or a list, and a log");
  auto* noSubfolders =
      cmd->add_flag("--no-subfolders", args.noSubfolders, "Search the folder itself only");
  AddModern(cmd, args);
  cmd->add_flag("--jsonl", args.jsonLines,
                "Write OUTPUT as JSON Lines: each file's report --json object on one line "
                "(UTF-8), or for a file that cannot be analysed its {\"file\", \"error\"} record");
  // The range check applies only when --jobs is given; without it jobs stays 0.
  cmd->add_option("--jobs", args.jobs,
                  "Analyse N files at once (default: the number of processors); the output is "
                  "the same for every N")
      ->option_text("N")
      ->check(CLI::Range(1, 1024));
  auto* filesFrom =
      cmd->add_option("--files-from", args.filesFrom,
                      "Analyse the paths listed in LIST, one per line, in their order, instead "
                      "of searching a folder; - reads standard input. A path given again is "
                      "analysed once (the log lists the repetition)")
          ->option_text("LIST");
  // A list replaces the folder search, so the subfolder choice would have nothing to act on with
  // it.
  filesFrom->excludes(noSubfolders);
  cmd->add_flag("-0,--null", args.nulSeparated,
                "The paths of the list end with a NUL byte instead of a line end (find "
                "-print0); only so can a path holding a line break be given")
      ->needs(filesFrom);
  cmd->add_option("--log", args.log,
                  "Write the log to FILE (- for standard error) instead of beside OUTPUT")
      ->option_text("FILE");
  // Accepting one or two words here leaves the real count, which depends on --files-from, to
  // CheckCsvArguments after parsing.
  cmd->add_option("FOLDER OUTPUT", args.csvPositionals,
                  "The folder to search (not with --files-from), and the CSV file (or with "
                  "--jsonl the JSON Lines file) to write, - for standard output; the log goes "
                  "beside it, or to standard error for -")
      ->required()
      ->expected(1, 2);
}

// What the positional words of csv mean: FOLDER and OUTPUT, or with --files-from OUTPUT alone.
// Raises CLI's own errors, so that they are shown as the parser's are.
void CheckCsvArguments(const Arguments& args) {
  // For example, "csv --files-from list.txt out.csv" expects 1 word and passes, while "csv dir"
  // without a list gives 1 word of the 2 expected and fails.
  const size_t expected = args.filesFrom.empty() ? 2 : 1;
  if (args.csvPositionals.size() != expected) {
    throw CLI::ValidationError("FOLDER OUTPUT", args.filesFrom.empty()
                                                    ? "a FOLDER and an OUTPUT are needed"
                                                    : "with --files-from only OUTPUT is given");
  }
  if (expected == 2) {
    // CLI11's ExistingDirectory validator returns an empty string for an existing directory and a
    // message otherwise. It is applied only in search mode, because with a list the single word is
    // OUTPUT.
    const std::string problem = CLI::ExistingDirectory(args.csvPositionals[0]);
    if (!problem.empty()) throw CLI::ValidationError("FOLDER", problem);
  }
}

// Help and version go to standard output with status 0; any other parse error prints the
// error and the usage on standard error with status 2.
int ReportParseError(const CLI::App& app, const CLI::ParseError& e) {
  // CLI11 signals --help and --version as parse errors whose exit code is Success; app.exit prints
  // them and returns that code.
  if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
  // Every other parse error becomes status 2, whatever exit code CLI11 gives it.
  std::cerr << e.what() << "\n\n" << app.help();
  return kExitUsage;
}

int RunCommand(const CLI::App& app, const Arguments& args) {
  // --json is added only to structure, report and bookmarks, so the last choice stands for
  // bookmarks.
  if (args.json) {
    const cli::TJsonCommand command =
        app.got_subcommand("structure") ? cli::TJsonCommand::Structure
        : app.got_subcommand("report")  ? cli::TJsonCommand::Report
                                        : cli::TJsonCommand::Bookmarks;
    // args.pages is set only by bookmarks and stays false for the other two commands.
    return cli::RunJson(command, args.pdf, args.modern, args.pages);
  }
  // The text commands return nothing, so reaching the return means status 0; only the csv run
  // gives a status of its own.
  if (app.got_subcommand("structure")) {
    cli::RunStructure(args.pdf, args.modern);
    return 0;
  }
  if (app.got_subcommand("report")) {
    cli::RunReport(args.pdf, args.output, args.modern);
    return 0;
  }
  if (app.got_subcommand("bookmarks")) {
    cli::RunBookmarks(args.pdf, args.csvMode, args.output, args.modern, args.pages);
    return 0;
  }
  cli::TCsvArguments csv;
  // With a list there is no FOLDER; otherwise the first of the two words is the folder. OUTPUT is
  // the last word in both layouts, because with one word front and back are the same element.
  if (args.filesFrom.empty()) csv.folder = args.csvPositionals.front();
  csv.includeSubfolders = !args.noSubfolders;
  csv.filesFrom = args.filesFrom;
  csv.nulSeparated = args.nulSeparated;
  csv.output = args.csvPositionals.back();
  csv.log = args.log;
  csv.modern = args.modern;
  csv.jobs = args.jobs;
  csv.format = args.jsonLines ? TBatchFormat::JsonLines : TBatchFormat::Csv;
  return cli::RunCsv(csv);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Folioscope: inspects PDF files without rendering them (versions 1.0 to 1.4;\n"
               "with --modern also 1.5 to 2.0, cross-reference and object streams, and damaged files).",
               "folioscope-cli"};
  // This relies on string-literal concatenation, so FOLIOSCOPE_VERSION has to expand to a string
  // literal.
  app.set_version_flag("--version", "folioscope-cli " FOLIOSCOPE_VERSION);
  // Exactly one subcommand is required; giving none is a parse error, reported with the usage and
  // status 2.
  app.require_subcommand(1);
  app.footer(
      "Usage of the commands:\n"
      "  folioscope-cli structure [--json] [--modern] PDF\n"
      "  folioscope-cli report [-o FILE] [--modern] PDF\n"
      "  folioscope-cli report --json [--modern] PDF\n"
      "  folioscope-cli bookmarks [--pages] [--csv] [-o FILE] [--modern] PDF\n"
      "  folioscope-cli bookmarks --json [--pages] [--modern] PDF\n"
      "  folioscope-cli csv [--no-subfolders] [--jobs N] [--modern] FOLDER OUTPUT.csv\n"
      "  folioscope-cli csv --jsonl [--no-subfolders] [--jobs N] [--modern] FOLDER OUTPUT.jsonl\n"
      "  folioscope-cli csv [--jsonl] [--jobs N] [--modern] [--log FILE] --files-from LIST [-0] OUTPUT\n"
      "\n"
      "OUTPUT - writes to standard output (CSV in code page 932 with CR LF, JSON Lines in\n"
      "UTF-8 with LF); the log then goes to standard error in UTF-8 unless --log names a file.\n"
      "--files-from - reads the list from standard input, one path per line, or with -0\n"
      "ending each with a NUL byte (find -print0): only so can a path hold a line break.\n"
      "\n"
      "--modern also reads PDF 1.5 to 2.0 (cross-reference and object streams, objects of\n"
      "encrypted files with an empty user password) and repairs damaged files.\n"
      "\n"
      "Exit status: 0 success, 1 the file could not be analysed or the run failed,\n"
      "2 a usage error.");
  // The Add functions bind options to fields of args by reference, so args has to live until
  // RunCommand is done.
  Arguments args;
  AddStructure(app, args);
  AddReport(app, args);
  AddBookmarks(app, args);
  AddCsv(app, args);
  try {
    app.parse(argc, argv);
    // This runs inside the parse try block so that its ValidationError is reported like a parser
    // error, with the usage and status 2.
    if (app.got_subcommand("csv")) CheckCsvArguments(args);
  } catch (const CLI::ParseError& e) {
    return ReportParseError(app, e);
  }
  try {
    const int status = RunCommand(app, args);
    // What is still buffered must reach its place too: a full disk shows here at the latest.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw EStdoutError();
    return status;
  } catch (const Exception& e) {
    // args.pdf is empty for the csv command, which binds no PDF.
    cli::PrintFailure(e, args.pdf);
  } catch (const std::exception& e) {
    // Out of memory and the like: the library's own text, plain ASCII.
    cli::PrintMessage(e.what());
  }
  // Both failure paths end here with status 1, after their message has been printed.
  return kExitFailure;
}
