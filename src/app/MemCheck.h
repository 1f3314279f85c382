// Allocation accounting: every heap block the GUI program obtains through the global
// allocation functions is counted, and at the very end of the process a warning box reports
// the blocks that were never released.
//
// The counting rules are plain functions over a replaceable record of three operations, the
// memory manager that was in force before the accounting: the program's global allocation
// functions call them (GlobalNew.cpp), and tests call them over a memory manager of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace folioscope {

// The three operations of a memory manager. FreeMem gives 0 for success.
struct TMemoryManager {
  void* (*GetMem)(std::size_t size);
  int (*FreeMem)(void* block);
  void* (*ReallocMem)(void* block, std::size_t size);
};

// The memory manager every counting operation passes its call on to: the C library's
// malloc, free and realloc unless a test put another one in place.
extern TMemoryManager OldMemoryManager;

// Blocks obtained and not yet released. Atomic, so the count stays exact when toolkit threads
// allocate too.
extern std::atomic<int32_t> LiveBlockCount;

// Allocates through OldMemoryManager; a block that is not null adds 1.
void* CountingGetMem(std::size_t size) noexcept;
// Releases through OldMemoryManager and gives its status; an address that is not null
// subtracts 1 whatever the status.
int CountingFreeMem(void* block) noexcept;
// Resizes through OldMemoryManager. When the block moves, a non-null old address subtracts 1
// and a non-null new one adds 1; a resize in place changes nothing.
void* CountingReallocMem(void* block, std::size_t size) noexcept;

// The decimal digits of `value`, with a leading "-" when negative; no separators, no locale,
// no other module (it runs when everything else has shut down).
std::string IntToDecimal(int32_t value);

// The warning for `count` blocks never released, and the caption of its box (code page 932).
std::string LeakWarningText(int32_t count);
std::string LeakWarningCaption();

// The entry points of the program's global allocation functions: the counting operations
// while the accounting runs, with the toolkit's kept blocks (below) left out; the old memory
// manager, uncounted, once it has stopped.
void* AccountedGetMem(std::size_t size) noexcept;
void AccountedFreeMem(void* block) noexcept;

// Whether the accounting runs: from the first allocation of the process until StopCounting.
bool IsCounting() noexcept;
// Ends the accounting and gives the count as it stands: later allocations and releases pass
// uncounted, so a block obtained while counting and released afterwards is no longer seen.
int32_t StopCounting() noexcept;

// While an instance lives, the blocks its thread obtains belong to the toolkit for the whole
// life of the process (a singleton the toolkit creates on first use and never releases): they
// are left out of the count, and so is their release should it ever come. At most
// kMaxKeptBlocks are remembered; blocks beyond that are counted as usual.
class TKeptBlocksScope {
 public:
  static constexpr int kMaxKeptBlocks = 256;
  TKeptBlocksScope() noexcept;
  ~TKeptBlocksScope();
  TKeptBlocksScope(const TKeptBlocksScope&) = delete;
  TKeptBlocksScope& operator=(const TKeptBlocksScope&) = delete;

 private:
  bool outer_;
};

// How many kept blocks are still allocated.
int32_t KeptBlockCount() noexcept;

// Waits until the calling thread is the only thread of the process, or `timeoutMs` has passed;
// true when it is alone. A thread the toolkit ended during shutdown (a pooled worker, the
// D-Bus or X event thread) is told to stop and waited for, but its thread-local data, a
// counted block among it, is released by the thread itself after that wait has returned: only
// once the thread is gone from the process is every block it will ever release released.
// Uses the C library only (it runs when everything else has shut down).
bool WaitUntilOnlyThread(int32_t timeoutMs) noexcept;

// Waits until no thread of the process has the name `name` (at most 15 bytes, as the system
// keeps it), or `timeoutMs` has passed; true when none is left.
bool WaitUntilNoThreadNamed(const char* name, int32_t timeoutMs) noexcept;

}  // namespace folioscope
