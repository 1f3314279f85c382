// Following Windows shell-link (.lnk) files to their targets.
#pragma once

#include <string>

namespace folioscope {

// For a name whose extension (the text from the last "." of its last "/"-separated element)
// is ".lnk" in any letter case: the native path of the link's target, or an empty text when the
// link cannot be read or names no path. Any other name is returned unchanged.
//
// The target is taken from the link's local path, mapped to a native path by turning every
// "\" into "/" and dropping a leading drive designator ("C:\docs\a.pdf" gives "/docs/a.pdf"),
// and from its relative path, resolved against the link's own folder. The first of these that
// exists here wins; when neither exists, the local path (or, without one, the relative path)
// is returned, and the caller finds no file there. A link's ANSI strings are read as code page
// 932. A file that is not a regular file, is over 1 MiB, or declares parts reaching past its
// end counts as a damaged link (empty text). Never throws.
std::string ResolveShortcut(const std::string& fileName);

}  // namespace folioscope
