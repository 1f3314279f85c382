// Large tables (the object table, a decoded stream) are allocated once and filled at once. The
// kernel backs fresh memory page by page, one fault per 4 KiB; on virtual machines a fault
// costs many microseconds, so a table of a few megabytes costs more to touch than to fill.
// Asking for huge pages where the kernel offers them (transparent huge pages in "madvise"
// mode) turns those faults into one per 2 MiB. Where it does not, nothing changes.
#pragma once

#include <algorithm>
#include <cstddef>

namespace folioscope {

// Asks the kernel to back the whole pages of [data, data + bytes) with huge pages. Only worth
// asking for a range of at least one huge page, and only before the range is first written;
// smaller ranges, and any refusal by the kernel, are left as they are.
void AdviseHugePages(const void* data, size_t bytes) noexcept;

// Reserves room for at least `count` elements in `container` (a std::vector or std::string) and
// gives the room the advice above. The contents stay as they are. Room already taken grows at
// least twofold, so that growing a table a little at a time stays linear.
template <class TContainer>
void ReserveLarge(TContainer& container, size_t count) {
  if (count <= container.capacity()) return;
  container.reserve(std::max(count, container.capacity() * 2));
  AdviseHugePages(container.data(), container.capacity() * sizeof(*container.data()));
}

}  // namespace folioscope
