// The INI profile file that keeps the main window's placement, with the reading and writing
// rules of the Windows profile functions the program was written against.
//
// Texts are code page 932 bytes, passed through unchanged. Section and key names are matched
// ignoring ASCII letter case. Every call reads the file afresh from disk and every write goes
// to disk at once, so two objects (or two programs) on one file always see each other's
// writes, as with the Windows functions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace folioscope {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // The value of `key` in `section` as a 32-bit integer: a missing file, section or key, or an
  // empty value, gives `def`; otherwise the value's leading optional sign and decimal digits
  // ("12px" gives 12, "-5" gives -5), and 0 when it starts with no digits or is out of range.
  // One pair of matching quotes around the value is removed first. Never throws.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;

  // Sets `key` in `section` to `value` and writes the file at once. An existing key (matched
  // ignoring case) keeps its place and its spelling; a new key is appended to its section, a
  // new section to the file. The whole file is written anew in SimpleIni's layout: "key=value"
  // lines ending in LF, two empty lines before each later section, comments kept. False when
  // an existing file cannot be read (it is then left as it is) or the file cannot be written;
  // never throws.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string fileName_;
};

// The running executable's full path (from /proc/self/exe); empty when it cannot be had.
std::string ExecutablePath();

// The folder of the running executable, without a trailing "/" (but "/" for the root); empty
// when unknown.
std::string ExecutableDir();

// The INI file beside the executable: its full path with the extension (the text from the last
// "." of the last path element) replaced by ".ini", or ".ini" appended when it has none;
// "/opt/x/folioscope" gives "/opt/x/folioscope.ini". Empty when the executable is unknown.
std::string IniPathForExecutable();

// The same rule for any path, for callers and tests that name the executable themselves.
std::string ChangeExtensionToIni(const std::string& path);

}  // namespace folioscope
