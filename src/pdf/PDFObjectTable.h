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
#include <utility>
#include <vector>

#include "base/LargeMemory.h"

namespace folioscope {

class TObjectTable {
 public:
  enum class TKind : uint8_t { Unlisted, Free, InFile, InStream };

  size_t Size() const { return where_.size(); }
  // Changes whenever an entry or the size changes, and never takes a value it had before: what
  // a reader worked out from the table holds while the version is the same.
  uint64_t Version() const { return version_; }
  const std::vector<int64_t>& Offsets() const { return where_; }

  // Forgets every entry and gives the memory back.
  void Release() {
    ++version_;
    std::vector<int64_t>().swap(where_);
    std::vector<bool>().swap(free_);
    std::vector<int32_t>().swap(streams_);
  }
  // Forgets every entry. The memory of a small table is kept for the next file a batch run
  // reads (most tables are a few hundred entries); a large one is given back.
  void Forget() {
    constexpr size_t kKeptEntries = size_t{1} << 16;
    if (where_.capacity() > kKeptEntries || streams_.capacity() > kKeptEntries) return Release();
    ++version_;
    where_.clear();
    free_.clear();
    streams_.clear();
  }
  // Makes the table `count` unlisted entries.
  void Reset(size_t count) {
    ++version_;
    ReserveLarge(where_, count);
    where_.assign(count, -1);
    free_.assign(count, false);
    streams_.clear();
  }
  // Makes the table the entries of `offsets`: each object in the file at its offset, or
  // unlisted where the offset is -1 (as a repair scan gives them, all at once).
  void AssignInFile(const std::vector<int64_t>& offsets) {
    ++version_;
    ReserveLarge(where_, offsets.size());
    where_.assign(offsets.begin(), offsets.end());
    free_.assign(offsets.size(), false);
    streams_.clear();
  }
  // The same, taking the memory of `offsets` instead of copying it: a repair scan's table is
  // as large as a file's tables get.
  void AssignInFile(std::vector<int64_t>&& offsets) {
    ++version_;
    where_ = std::move(offsets);
    free_.assign(where_.size(), false);
    streams_.clear();
  }
  // Grows the table to at least `count` entries; the new ones are unlisted.
  void Grow(size_t count) {
    if (count <= where_.size()) return;
    ++version_;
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

  // An entry as a section gives it: where (as Where() and Offsets() give it), the object
  // stream holding it (-1 for none) and whether it is free.
  struct TEntry {
    int64_t where;
    int32_t stream;
    bool free;
  };
  void SetEntry(size_t k, const TEntry& entry) { Set(k, entry.where, entry.free, entry.stream); }
  // Sets every entry k of [first, end) (within Size()) that no section listed yet to
  // entryAt(k), which is called for those alone and in order; listed entries stay as they are.
  // The same as SetEntry on each unlisted entry, for a reader that fills a whole run of a
  // section at once: the columns are reached directly, not through a call per entry.
  template <class TEntryAt>
  void FillUnlisted(size_t first, size_t end, TEntryAt&& entryAt) {
    ++version_;
    int64_t* const where = where_.data();
    size_t k = first;
    // Until the column of object streams reaches the run's end, each entry is set as SetEntry
    // sets it (the first one in a stream makes the column as long as the table).
    for (; k < end && streams_.size() < end; ++k) {
      if (where[k] == -1) SetEntry(k, entryAt(k));
    }
    int32_t* const streams = streams_.data();
    for (; k < end; ++k) {
      if (where[k] != -1) continue;
      const TEntry entry = entryAt(k);
      where[k] = entry.where;
      // An unlisted entry is never marked free (Set), so only a free one needs the mark.
      if (entry.free && entry.where != -1) [[unlikely]] free_[k] = true;
      streams[k] = entry.stream;
    }
  }

  // The smallest byte offset after `from` at which the table lists an object in the file,
  // INT64_MAX when there is none: what ends the object that begins at `from` (an offset, so
  // never negative). One pass over the column of places; only a place that could be the answer is
  // looked at further.
  int64_t NearestInFileAfter(int64_t from) const {
    // Distances past `from` + 1 as unsigned numbers: from < start < nearest is then a single
    // comparison, and places at or before `from`, negative ones included, are larger than any
    // bound. Two places a step, since a table has hundreds of entries and a few candidates.
    const uint64_t base = static_cast<uint64_t>(from) + 1;
    uint64_t bound = static_cast<uint64_t>(INT64_MAX) - base;
    const int64_t* const where = where_.data();
    const size_t size = where_.size();
    const auto take = [&](size_t k) {
      const uint64_t past = static_cast<uint64_t>(where[k]) - base;
      if (past < bound && !free_[k] && StreamOf(k) < 0) [[unlikely]] bound = past;
    };
    size_t k = 0;
    for (; k + 1 < size; k += 2) {
      take(k);
      take(k + 1);
    }
    if (k < size) take(k);
    return static_cast<int64_t>(base + bound);
  }

  // `field` is what the section's entry holds; kept for Offsets().
  void SetFree(size_t k, int64_t field) { Set(k, field, true, -1); }
  // A negative offset lists the object at no place: it then reads as free.
  void SetInFile(size_t k, int64_t offset) { Set(k, offset, false, -1); }
  // SetInFile for an entry that no section listed yet, whose free mark is clear already (an
  // unlisted entry is never marked free): a classic section sets most of its entries so.
  void SetUnlistedInFile(size_t k, int64_t offset) {
    ++version_;
    where_[k] = offset;
    if (k < streams_.size()) streams_[k] = -1;
  }
  void SetInStream(size_t k, int32_t stream, int64_t index) { Set(k, index, false, stream); }

 private:
  void Set(size_t k, int64_t where, bool free, int32_t stream) {
    ++version_;
    where_[k] = where;
    // A free field of -1 would read as unlisted: such an entry is not marked free either.
    free_[k] = free && where != -1;
    if (stream >= 0 && streams_.size() < where_.size()) GrowStreams();
    if (k < streams_.size()) streams_[k] = stream;
  }
  // Classic files never have an object in a stream, so they pay nothing for this column: it
  // is made as long as the table when the first object in a stream is set.
  void GrowStreams() {
    ReserveLarge(streams_, where_.size());
    streams_.resize(where_.size(), -1);
  }

  std::vector<int64_t> where_;
  std::vector<bool> free_;
  std::vector<int32_t> streams_;
  uint64_t version_ = 0;
};

}  // namespace folioscope
