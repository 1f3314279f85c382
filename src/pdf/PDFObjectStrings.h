// Copying one object's bytes with each of its strings converted: how the modern reading hands
// the strings of an encrypted file, decrypted, to readers that know nothing of encryption.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/Stream.h"

namespace folioscope {

// Turns the bytes of one string (its escapes or hexadecimal digits decoded) into the bytes it
// stands for.
using TStringConverter = std::function<std::string(std::string_view bytes)>;

// Copies the bytes of one object from the stream's position to the stream's end (or limit), or
// through the keyword "endobj", with every string, literal or hexadecimal, replaced by a literal
// string of the bytes `convert` makes of it. Strings are read by the PDF Reference's rules
// (3.2.3: balanced parentheses, escapes, unescaped line ends read as LF; hexadecimal digits with
// blanks between them, an odd last digit followed by 0). The literal written escapes "(", ")",
// "\", CR and LF only, so that every reader of string values gets exactly the converted bytes.
// Names, comments and every other byte are copied as they stand. The copy stops before the
// keyword "stream" (stream data holds no strings) and always ends with "endobj" and LF, so that
// it reads as a whole object; a string the stream ends in is written empty. Raises only what
// `convert` and the stream raise.
std::string CopyObjectConvertingStrings(TStream& stream, const TStringConverter& convert);

}  // namespace folioscope
