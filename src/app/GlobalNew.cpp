// The program's global allocation and release functions. Replacing them in the executable
// routes every block of the process that goes through them (the program's own, the standard
// library's and the toolkit's) through the counting memory manager from the very first
// allocation, before any constructor has run.
#include <cstddef>
#include <cstdint>
#include <new>

#include "app/MemCheck.h"

namespace {

using folioscope::AccountedFreeMem;
using folioscope::AccountedGetMem;

// An over-aligned block is carved out of an ordinary one: the address of that block is kept
// just below the aligned address, so its release needs no size or alignment.
void* GetAlignedBlock(std::size_t size, std::size_t alignment) noexcept {
  if (alignment < alignof(void*)) alignment = alignof(void*);
  const std::size_t extra = alignment + sizeof(void*);
  if (size > SIZE_MAX - extra) return nullptr;
  void* base = AccountedGetMem(size + extra);
  if (base == nullptr) return nullptr;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base) + sizeof(void*);
  const std::uintptr_t aligned = (first + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  reinterpret_cast<void**>(aligned)[-1] = base;
  return reinterpret_cast<void*>(aligned);
}

void FreeAlignedBlock(void* block) noexcept {
  if (block != nullptr) AccountedFreeMem(static_cast<void**>(block)[-1]);
}

// The throwing forms call the new-handler until it gives up, as the standard asks.
template <typename Get>
void* GetOrThrow(Get get) {
  for (;;) {
    if (void* block = get()) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* New(std::size_t size) {
  return GetOrThrow([size] { return AccountedGetMem(size == 0 ? 1 : size); });
}

void* NewAligned(std::size_t size, std::align_val_t alignment) {
  return GetOrThrow(
      [=] { return GetAlignedBlock(size == 0 ? 1 : size, static_cast<std::size_t>(alignment)); });
}

void* NewNoThrow(std::size_t size) noexcept {
  try {
    return New(size);
  } catch (...) {
    return nullptr;
  }
}

void* NewAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept {
  try {
    return NewAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return New(size); }
void* operator new[](std::size_t size) { return New(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewNoThrow(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return NewAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return NewAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewAlignedNoThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewAlignedNoThrow(size, alignment);
}

void operator delete(void* block) noexcept { AccountedFreeMem(block); }
void operator delete[](void* block) noexcept { AccountedFreeMem(block); }
void operator delete(void* block, std::size_t) noexcept { AccountedFreeMem(block); }
void operator delete[](void* block, std::size_t) noexcept { AccountedFreeMem(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { AccountedFreeMem(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { AccountedFreeMem(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAlignedBlock(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAlignedBlock(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  FreeAlignedBlock(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  FreeAlignedBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  FreeAlignedBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  FreeAlignedBlock(block);
}
