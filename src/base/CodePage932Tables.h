// Generated tables of code page 932 (see tools/gen_cp932.py).
#pragma once

namespace folioscope::cp932 {

// Row of each lead byte in kCp932ToUnicode (0 for bytes that lead no double-byte code; row 0
// holds the single bytes).
extern const unsigned char kRowOfLead[256];
extern const char16_t kCp932ToUnicode[61][256];
extern const unsigned short kUnicodeToCp932[65536];

}  // namespace folioscope::cp932
