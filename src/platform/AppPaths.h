// Where the program's own files are: the settings (INI) file, the help text and the README,
// for a portable copy (everything beside the executable) and for an installed one (bin/ with
// share/doc/folioscope/ beside it, as `cmake --install` and the Debian package lay it out).
#pragma once

#include <string>

namespace folioscope {

// The installed documentation folder of the executable at `executablePath`:
// "<prefix>/share/doc/folioscope" for "<prefix>/bin/NAME". Empty when the path has no folder.
std::string InstalledDocDir(const std::string& executablePath);

// Whether the executable at `executablePath` is an installed copy: its documentation folder
// (InstalledDocDir) exists.
bool IsInstalledCopy(const std::string& executablePath);

// The folder the user's settings go to: $XDG_CONFIG_HOME when it is set to an absolute path,
// else $HOME/.config; empty when neither is known.
std::string UserConfigHome();

// The settings file for the executable at `executablePath`: beside it (its name with ".ini")
// when it is not an installed copy and this process may write its folder, so that a portable
// copy keeps its settings with it; otherwise "<configHome>/folioscope/folioscope.ini". Empty
// when the executable is unknown and `configHome` is empty.
std::string SettingsIniPathFor(const std::string& executablePath, const std::string& configHome);

// Makes the folder of the settings file `iniPath` when it is missing (the profile functions
// never make folders, and the one under the configuration home does not exist before the first
// start). False when it is missing and cannot be made.
bool MakeSettingsFolder(const std::string& iniPath);

// SettingsIniPathFor the running executable and UserConfigHome, its folder made when missing.
std::string SettingsIniPath();

// A document of the program (readme.txt, README.md) named `name`: beside the executable when
// it is there, else in the installed documentation folder when it is there, else (found in
// neither) the path beside the executable.
std::string ProgramDocumentPath(const std::string& executablePath, const std::string& name);

// The help text the window opens: ProgramDocumentPath of readme.txt for the running executable.
std::string ReadmePath();

// The address the home page command opens: `configured` when it is not empty (the build's
// choice), else the README (README.md) found as ProgramDocumentPath, as a file:// address.
std::string HomePageUrl(const std::string& configured);

}  // namespace folioscope
