// The object table: per object number, where the object is. The readers of cross-reference
// tables, of cross-reference streams and the repair fill it; TPDFAnalyst::OpenObject asks it.
//
// An entry is one of:
//   unlisted   no section read so far listed the object (a newer section always wins, so an
//              older one may still fill it);
//   free       the newest section lists it as free, or lists it at no place in the file (a
//              negative offset): it reads as null;
//   in file    its "N G obj" header stands at a byte offset of the file;
//   in stream  it is the object at an index of an object stream (modern reading).
//
// Offsets() is the table as one array of numbers: -1 for an unlisted entry, the entry's offset
// field for a free one (the next free object number, as the format puts it there), the byte
// offset of an object in the file, the index of an object in its stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/LargeMemory.h"

namespace folioscope {

class TObjectTable {
 public:
  enum class TKind : uint8_t { Unlisted, Free, InFile, InStream };

  size_t Size() const { return where_.size(); }
  const std::vector<int64_t>& Offsets() const { return where_; }

  // Forgets every entry and gives the memory back.
  void Release() {
    std::vector<int64_t>().swap(where_);
    std::vector<bool>().swap(free_);
    std::vector<int32_t>().swap(streams_);
  }
  // Makes the table `count` unlisted entries.
  void Reset(size_t count) {
    ReserveLarge(where_, count);
    where_.assign(count, -1);
    free_.assign(count, false);
    streams_.clear();
  }
  // Makes the table the entries of `offsets`: each object in the file at its offset, or
  // unlisted where the offset is -1 (as a repair scan gives them, all at once).
  void AssignInFile(const std::vector<int64_t>& offsets) {
    ReserveLarge(where_, offsets.size());
    where_.assign(offsets.begin(), offsets.end());
    free_.assign(offsets.size(), false);
    streams_.clear();
  }
  // Grows the table to at least `count` entries; the new ones are unlisted.
  void Grow(size_t count) {
    if (count <= where_.size()) return;
    ReserveLarge(where_, count);
    where_.resize(count, -1);
    free_.resize(count, false);
  }

  TKind Kind(size_t k) const {
    const int64_t where = where_[k];
    if (where == -1) return TKind::Unlisted;
    if (free_[k] || where < 0) return TKind::Free;
    return StreamOf(k) >= 0 ? TKind::InStream : TKind::InFile;
  }
  bool IsListed(size_t k) const { return where_[k] != -1; }
  bool IsInUse(size_t k) const { return where_[k] >= 0 && !free_[k]; }
  // True only for an entry the newest section lists as free (not for one listed nowhere).
  bool IsListedFree(size_t k) const { return free_[k]; }
  // In file: the header's byte offset. In stream: the index in the stream.
  int64_t Where(size_t k) const { return where_[k]; }
  // The object stream holding object k, -1 for every entry not in a stream.
  int32_t StreamOf(size_t k) const { return k < streams_.size() ? streams_[k] : -1; }

  // `field` is what the section's entry holds; kept for Offsets().
  void SetFree(size_t k, int64_t field) { Set(k, field, true, -1); }
  // A negative offset lists the object at no place: it then reads as free.
  void SetInFile(size_t k, int64_t offset) { Set(k, offset, false, -1); }
  void SetInStream(size_t k, int32_t stream, int64_t index) { Set(k, index, false, stream); }

 private:
  void Set(size_t k, int64_t where, bool free, int32_t stream) {
    where_[k] = where;
    free_[k] = free;
    if (stream >= 0 && streams_.size() < where_.size()) {
      // Classic files never have an object in a stream, so they pay nothing for this column.
      ReserveLarge(streams_, where_.size());
      streams_.resize(where_.size(), -1);
    }
    if (k < streams_.size()) streams_[k] = stream;
  }

  std::vector<int64_t> where_;
  std::vector<bool> free_;
  std::vector<int32_t> streams_;
};

}  // namespace folioscope
