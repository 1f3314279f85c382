#include "app/MemCheck.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "base/CodePage932.h"

namespace folioscope {

namespace {

constexpr std::string_view kLeakWarning = " 回メモリーを解放し忘れています";
constexpr std::string_view kLeakCaption = "メモリーリークエラー";

void* MallocGetMem(std::size_t size) { return std::malloc(size); }

int FreeFreeMem(void* block) {
  std::free(block);
  return 0;
}

void* ReallocReallocMem(void* block, std::size_t size) { return std::realloc(block, size); }

// Everything below is constant-initialised, so it holds from the first allocation of the
// process, before any constructor has run.
constinit std::atomic<bool> counting{true};

// The toolkit's kept blocks: a fixed table, since it is used from inside the allocation
// functions. The address range lets a release outside it skip the table.
constinit std::atomic<void*> keptBlocks[TKeptBlocksScope::kMaxKeptBlocks]{};
constinit std::atomic<int32_t> keptCount{0};
constinit std::atomic<std::uintptr_t> keptLow{UINTPTR_MAX};
constinit std::atomic<std::uintptr_t> keptHigh{0};
constinit thread_local bool keeping = false;

bool RememberKept(void* block) noexcept {
  for (auto& slot : keptBlocks) {
    void* empty = nullptr;
    if (slot.compare_exchange_strong(empty, block)) {
      const auto address = reinterpret_cast<std::uintptr_t>(block);
      std::uintptr_t low = keptLow.load();
      while (address < low && !keptLow.compare_exchange_weak(low, address)) {
      }
      std::uintptr_t high = keptHigh.load();
      while (address > high && !keptHigh.compare_exchange_weak(high, address)) {
      }
      keptCount.fetch_add(1);
      return true;
    }
  }
  return false;
}

bool ForgetKept(void* block) noexcept {
  if (keptCount.load(std::memory_order_relaxed) == 0) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (address < keptLow.load() || address > keptHigh.load()) return false;
  for (auto& slot : keptBlocks) {
    void* expected = block;
    if (slot.compare_exchange_strong(expected, nullptr)) {
      keptCount.fetch_sub(1);
      return true;
    }
  }
  return false;
}

}  // namespace

constinit TMemoryManager OldMemoryManager{&MallocGetMem, &FreeFreeMem, &ReallocReallocMem};
constinit std::atomic<int32_t> LiveBlockCount{0};

void* CountingGetMem(std::size_t size) noexcept {
  void* block = OldMemoryManager.GetMem(size);
  if (block != nullptr) LiveBlockCount.fetch_add(1, std::memory_order_relaxed);
  return block;
}

int CountingFreeMem(void* block) noexcept {
  const int status = OldMemoryManager.FreeMem(block);
  if (block != nullptr) LiveBlockCount.fetch_sub(1, std::memory_order_relaxed);
  return status;
}

void* CountingReallocMem(void* block, std::size_t size) noexcept {
  void* moved = OldMemoryManager.ReallocMem(block, size);
  if (moved != block) {
    if (block != nullptr) LiveBlockCount.fetch_sub(1, std::memory_order_relaxed);
    if (moved != nullptr) LiveBlockCount.fetch_add(1, std::memory_order_relaxed);
  }
  return moved;
}

void* AccountedGetMem(std::size_t size) noexcept {
  if (!IsCounting()) return OldMemoryManager.GetMem(size);
  if (keeping) {
    void* block = OldMemoryManager.GetMem(size);
    if (block == nullptr || RememberKept(block)) return block;
    LiveBlockCount.fetch_add(1, std::memory_order_relaxed);  // the table is full: counted
    return block;
  }
  return CountingGetMem(size);
}

void AccountedFreeMem(void* block) noexcept {
  if (!IsCounting() || (block != nullptr && ForgetKept(block))) {
    OldMemoryManager.FreeMem(block);
    return;
  }
  CountingFreeMem(block);
}

bool IsCounting() noexcept { return counting.load(std::memory_order_acquire); }

int32_t StopCounting() noexcept {
  counting.store(false, std::memory_order_release);
  return LiveBlockCount.load(std::memory_order_acquire);
}

TKeptBlocksScope::TKeptBlocksScope() noexcept : outer_(!keeping) { keeping = true; }

TKeptBlocksScope::~TKeptBlocksScope() {
  if (outer_) keeping = false;
}

int32_t KeptBlockCount() noexcept { return keptCount.load(); }

namespace {

// Whether the thread `id` of this process is named `name`; a thread that has just ended has no
// name to read and does not match.
bool ThreadNamed(const char* id, const char* name) noexcept {
  char path[64];
  if (std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", id) >= static_cast<int>(sizeof path))
    return false;
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char comm[32];
  const ssize_t length = read(file, comm, sizeof comm - 1);
  close(file);
  if (length <= 0) return false;
  comm[length] = '\0';
  if (comm[length - 1] == '\n') comm[length - 1] = '\0';
  return std::strcmp(comm, name) == 0;
}

// The threads of the process (all of them when `name` is null, else those named so), from its
// task folder; -1 when the folder cannot be read.
int32_t ThreadCount(const char* name) noexcept {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int32_t count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.' && (name == nullptr || ThreadNamed(entry->d_name, name))) ++count;
  }
  closedir(tasks);
  return count;
}

// Polls every millisecond until ThreadCount(name) is `wanted`, for at most `timeoutMs`.
bool WaitForThreadCount(const char* name, int32_t wanted, int32_t timeoutMs) noexcept {
  constexpr timespec kPause{0, 1000000};  // 1 ms
  for (int32_t waited = 0;; ++waited) {
    const int32_t threads = ThreadCount(name);
    if (threads == wanted) return true;
    if (threads < 0 || waited >= timeoutMs) return false;
    nanosleep(&kPause, nullptr);
  }
}

}  // namespace

bool WaitUntilOnlyThread(int32_t timeoutMs) noexcept {
  return WaitForThreadCount(nullptr, 1, timeoutMs);
}

bool WaitUntilNoThreadNamed(const char* name, int32_t timeoutMs) noexcept {
  return WaitForThreadCount(name, 0, timeoutMs);
}

std::string IntToDecimal(int32_t value) {
  // The magnitude as an unsigned number, so that the most negative value has one too.
  uint32_t magnitude =
      value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::string text;
  if (value < 0) text.push_back('-');
  while (count > 0) text.push_back(digits[--count]);
  return text;
}

std::string LeakWarningText(int32_t count) {
  return IntToDecimal(count) + Utf8ToCp932(kLeakWarning);
}

std::string LeakWarningCaption() { return Utf8ToCp932(kLeakCaption); }

}  // namespace folioscope
