// Stopping an analysis from another thread: the batch run's stop button, Escape and Ctrl+C must
// take effect inside one slow file, not only between files.
#pragma once

#include <atomic>

namespace folioscope {

// Raised inside an analysis whose cancel flag was set. Deliberately not a std::exception (nor a
// folioscope::Exception): the scans that turn a damaged value into an empty one catch those,
// and a stop must never be mistaken for a damaged file.
class ECancelled {};

// Raises ECancelled when `flag` is set; a null flag never cancels. Costs one relaxed load, so
// it may stand in every refill and every object access.
inline void CheckCancel(const std::atomic<bool>* flag) {
  if (flag != nullptr && flag->load(std::memory_order_relaxed)) throw ECancelled();
}

}  // namespace folioscope
