// The files a list run has analysed, remembered by path and identity so that a path given again
// is not analysed again. Each costs 24 bytes in a flat table (no allocation per file): a list of
// millions of files stays within a few tens of megabytes, and paths that could not be opened
// cost nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/Stream.h"

namespace folioscope {

class TSeenFiles {
 public:
  // The hash of a path's bytes (never 0, which marks a free slot).
  static uint64_t HashPath(std::string_view path) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : path) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
    return hash == 0 ? 1 : hash;
  }

  // Whether a path of this hash was added for any file: a cheap first test before the
  // identity is known.
  bool HasPath(uint64_t pathHash) const {
    if (slots_.empty()) return false;
    for (size_t i = pathHash & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].hash == 0) return false;
      if (slots_[i].hash == pathHash) return true;
    }
  }
  // Whether this path was added for this file. Two paths of one hash are told apart by the
  // file they open: a collision can at most join two names of the same file.
  bool Has(uint64_t pathHash, const TFileId& id) const {
    if (slots_.empty()) return false;
    for (size_t i = pathHash & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].hash == 0) return false;
      if (slots_[i].hash == pathHash && slots_[i].id == id) return true;
    }
  }
  // Adds the pair unless it is there; true when it was added.
  bool Add(uint64_t pathHash, const TFileId& id) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = pathHash & mask_;; i = (i + 1) & mask_) {
      TSlot& slot = slots_[i];
      if (slot.hash == 0) {
        slot = {pathHash, id};
        ++count_;
        return true;
      }
      if (slot.hash == pathHash && slot.id == id) return false;
    }
  }

 private:
  struct TSlot {
    uint64_t hash = 0;
    TFileId id;
  };

  void Grow() {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, TSlot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const TSlot& slot : old) {
      if (slot.hash != 0) Add(slot.hash, slot.id);
    }
  }

  std::vector<TSlot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace folioscope
