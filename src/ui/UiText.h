// Texts between the program's code page 932 byte strings and Qt's Unicode strings, and paths
// between the file system's bytes and Qt's strings.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "base/CodePage932.h"

namespace folioscope {

// Code page 932 bytes as a Qt string (unmapped bytes become U+FFFD).
inline QString FromCp932(const std::string& cp932) {
  return QString::fromStdString(Cp932ToUtf8(cp932));
}

// A label written in the source (UTF-8) as the user sees it: through code page 932, so that
// the screen shows exactly the bytes the program handles.
inline QString Label(std::string_view utf8) { return FromCp932(Utf8ToCp932(utf8)); }

// A Qt string as code page 932 bytes ("?" for characters the code page cannot hold).
inline std::string ToCp932(const QString& text) { return Utf8ToCp932(text.toStdString()); }

// A path as the file system holds it (native bytes) as a Qt string, and back.
inline QString FromNative(const std::string& path) { return QFile::decodeName(path.c_str()); }
inline std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace folioscope
