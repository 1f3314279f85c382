// Runs the built folioscope-cli as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace folioscope::test {

struct CliResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs folioscope-cli with `args`, standard input empty, and waits for it.
CliResult RunCli(const std::vector<std::string>& args);

// The same with `input` on standard input.
CliResult RunCliWithInput(const std::vector<std::string>& args, const std::string& input);

// The same with standard output sent to `stdoutPath` (/dev/full, say) instead of collected.
CliResult RunCliWithStdout(const std::vector<std::string>& args, const std::string& stdoutPath);

// The same run through a command that starts the program (`prefix`, such as setpriv and its
// options, found on the PATH).
CliResult RunCliAs(const std::vector<std::string>& prefix, const std::vector<std::string>& args);

// Runs folioscope-cli with standard output and standard error on a pseudo-terminal (collected
// in `err`), and sends it one SIGINT as soon as the terminal shows `interruptOn`.
CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& interruptOn);

// The bytes of a file (empty when it cannot be read).
std::string ReadFileBytes(const std::string& path);

}  // namespace folioscope::test
