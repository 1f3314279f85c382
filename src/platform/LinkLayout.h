// A walk over the size fields of a shell-link file, before the file is handed to liblnk.
//
// liblnk allocates each part of a link at the size the link declares before reading it, so a
// damaged link could ask for gigabytes. A link whose parts do not all fit inside the file is
// damaged anyway (the shell refuses it too), and is refused here without being parsed.
#pragma once

#include <cstdint>
#include <string_view>

namespace folioscope {

// Larger files are not taken for links: real ones hold a few kilobytes.
constexpr int64_t kMaxLinkFileSize = 1 << 20;

// True when `bytes` starts with a shell-link header and every part the header's flags announce
// (target ID list, LinkInfo, the five counted strings, the extra data blocks up to the
// terminal block or the end) lies within `bytes`.
bool LinkSizesFit(std::string_view bytes);

}  // namespace folioscope
