/*
 * Starts the built command-line program as a forked child with its standard streams redirected,
 * waits for it, and returns its exit status with whatever it wrote. RunCli, RunCliWithInput,
 * RunCliWithStdout and RunCliAs all go through RunCapturing and differ only in the input file,
 * where standard output goes and the command put in front of the program. RunCliOnTerminal forks
 * by itself and reads a pseudo-terminal while the child runs. Both paths start the child through
 * ExecChild, which never returns, and collect its status through WaitFor.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "PdfBuilder.h"

namespace folioscope::test {
namespace {

// In the child: standard input empty, the other two to the given descriptors, then the program
// (after the words of `prefix`, a command that runs it).
[[noreturn]] void ExecChild(const std::vector<std::string>& args, int out, int err,
                            const std::vector<std::string>& prefix = {},
                            const char* inputPath = "/dev/null") {
  // The caller passes the results of ::open straight in, so a failed open of any of the three
  // shows up here as -1 and ends the child with status 127; the parent sees that as an ordinary
  // exit status, not as an exception.
  const int in = ::open(inputPath, O_RDONLY);
  if (in < 0 || out < 0 || err < 0) ::_exit(127);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  // The argv pointers point into `prefix`, `args` and the local copy of the program path, all of
  // which outlive the exec call; the copy exists because argv needs a non-const char*.
  std::vector<char*> argv;
  std::string program = FOLIOSCOPE_CLI_PATH;
  for (const auto& word : prefix) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(program.data());
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // With a prefix, argv[0] is the prefix's first word, which execvp looks up on the PATH, and the
  // program path is passed to it as an argument.
  if (!prefix.empty()) ::execvp(argv[0], argv.data());
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

int WaitFor(pid_t pid) {
  int wstatus = 0;
  // A wait interrupted by a signal is retried; any other failure throws instead of returning a
  // status.
  while (::waitpid(pid, &wstatus, 0) != pid) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // A child ended by a signal, such as an unhandled SIGINT, gives -1 rather than an exit code.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so both iterators are at the end at
  // once and the result is empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CliResult RunCli(const std::vector<std::string>& args) { return RunCliAs({}, args); }

namespace {

// Runs the program once with standard input from `inputPath`; standard output goes to
// `stdoutPath` when given (the file must exist), else is captured; standard error is captured.
CliResult RunCapturing(const std::vector<std::string>& prefix, const std::vector<std::string>& args,
                       const char* inputPath, const std::string* stdoutPath) {
  TempDir captures;
  // A caller-given path is opened without O_CREAT, so it must already exist; /dev/full, for
  // instance, makes every write fail.
  const std::string outPath = stdoutPath != nullptr ? *stdoutPath : (captures / "stdout").string();
  const std::string errPath = (captures / "stderr").string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int outFlags = stdoutPath != nullptr ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
    ExecChild(args, ::open(outPath.c_str(), outFlags, 0600),
              ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), prefix, inputPath);
  }
  CliResult result;
  result.status = WaitFor(pid);
  // When standard output went to the caller's path, `out` stays empty.
  if (stdoutPath == nullptr) result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

}  // namespace

CliResult RunCliWithInput(const std::vector<std::string>& args, const std::string& input) {
  TempDir captures;
  const std::string inPath = captures.Write("stdin", input).string();
  return RunCapturing({}, args, inPath.c_str(), nullptr);
}

CliResult RunCliWithStdout(const std::vector<std::string>& args, const std::string& stdoutPath) {
  return RunCapturing({}, args, "/dev/null", &stdoutPath);
}

CliResult RunCliAs(const std::vector<std::string>& prefix, const std::vector<std::string>& args) {
  return RunCapturing(prefix, args, "/dev/null", nullptr);
}

CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& interruptOn) {
  int master = -1;
  int slave = -1;
  // The child gets the slave end for both standard output and standard error, so everything it
  // writes lands in `err` in the order it was written.
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(master);
    ExecChild(args, slave, slave);
  }
  ::close(slave);
  CliResult result;
  bool interrupted = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has closed the terminal
    result.err.append(buffer, static_cast<size_t>(n));
    // The whole text read so far is searched, so a marker split across two reads is still found;
    // the flag makes sure only one SIGINT is ever sent.
    if (!interrupted && result.err.find(interruptOn) != std::string::npos) {
      ::kill(pid, SIGINT);
      interrupted = true;
    }
  }
  ::close(master);
  result.status = WaitFor(pid);
  return result;
}

}  // namespace folioscope::test
