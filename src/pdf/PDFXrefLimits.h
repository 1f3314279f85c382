// What the readers of cross-reference sections (tables and streams) and of objects share: the
// limit on the object table. Private to the analyzer's files.
#pragma once

#include <cstdint>

namespace folioscope {

// The PDF Reference's limit on the number of indirect objects in a file (appendix C). No
// table is made larger, so that numbers claimed by a small file cannot demand huge memory.
inline constexpr int64_t kMaxObjects = 8388607;

}  // namespace folioscope
