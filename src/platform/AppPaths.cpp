#include "platform/AppPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/IniFile.h"

namespace folioscope {

namespace {

constexpr char kSettingsFolder[] = "folioscope";
constexpr char kSettingsFile[] = "folioscope.ini";
constexpr char kReadme[] = "readme.txt";
constexpr char kUserGuide[] = "README.md";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A path as the path part of a file:// address: every byte outside the unreserved characters
// and "/" written as %XX, so that any file name gives a valid address.
std::string PercentEncodePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[b >> 4];
      encoded += kHex[b & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

std::string InstalledDocDir(const std::string& executablePath) {
  const std::string bin = FolderOf(executablePath);
  if (bin.empty()) return {};
  return bin + "/../share/doc/folioscope";
}

bool IsInstalledCopy(const std::string& executablePath) {
  const std::string docs = InstalledDocDir(executablePath);
  std::error_code error;
  return !docs.empty() && std::filesystem::is_directory(docs, error);
}

std::string UserConfigHome() {
  // The XDG base directory rules ignore a relative value.
  const std::string configured = Environment("XDG_CONFIG_HOME");
  if (!configured.empty() && configured.front() == '/') return configured;
  const std::string home = Environment("HOME");
  if (home.empty()) return {};
  return home + "/.config";
}

std::string SettingsIniPathFor(const std::string& executablePath, const std::string& configHome) {
  if (!executablePath.empty() && !IsInstalledCopy(executablePath)) {
    const std::string folder = FolderOf(executablePath);
    // access() answers for this process's own rights and sees a read-only file system too.
    if (!folder.empty() && ::access(folder.c_str(), W_OK) == 0) {
      return ChangeExtensionToIni(executablePath);
    }
  }
  // Without a home for settings the file beside the executable is tried (and its write
  // failure reported) rather than no file at all.
  if (configHome.empty()) {
    return executablePath.empty() ? std::string() : ChangeExtensionToIni(executablePath);
  }
  return configHome + "/" + kSettingsFolder + "/" + kSettingsFile;
}

bool MakeSettingsFolder(const std::string& iniPath) {
  const std::string folder = FolderOf(iniPath);
  if (folder.empty()) return true;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  return std::filesystem::create_directories(folder, error) && !error;
}

std::string SettingsIniPath() {
  const std::string path = SettingsIniPathFor(ExecutablePath(), UserConfigHome());
  // A folder that cannot be made shows when the settings cannot be written, and is said then.
  MakeSettingsFolder(path);
  return path;
}

std::string ProgramDocumentPath(const std::string& executablePath, const std::string& name) {
  const std::string beside = FolderOf(executablePath) + "/" + name;
  if (IsFile(beside)) return beside;
  const std::string docs = InstalledDocDir(executablePath);
  if (!docs.empty()) {
    std::error_code error;
    const std::filesystem::path installed =
        std::filesystem::weakly_canonical(docs + "/" + name, error);
    if (!error && IsFile(installed.string())) return installed.string();
  }
  return beside;
}

std::string ReadmePath() { return ProgramDocumentPath(ExecutablePath(), kReadme); }

std::string HomePageUrl(const std::string& configured) {
  if (!configured.empty()) return configured;
  return "file://" + PercentEncodePath(ProgramDocumentPath(ExecutablePath(), kUserGuide));
}

}  // namespace folioscope
