/*
 * Replaces the global operator new and delete: each block comes from malloc behind a header
 * holding its requested size, so Release subtracts exactly what Allocate added. Peak follows the
 * highest count, and HeapPeakScope resets it to the count at its construction; a new scope resets
 * the shared peak, so scopes do not nest.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> InUse{0};
std::atomic<std::size_t> Peak{0};

// Each block carries its size in front, aligned as operator new's result must be.
struct alignas(std::max_align_t) Header {
  std::size_t Size;
};

void* Allocate(std::size_t Size) noexcept {
  auto* H = static_cast<Header*>(std::malloc(sizeof(Header) + Size));
  if (!H)
    return nullptr;
  H->Size = Size;
  const std::size_t Now = InUse.fetch_add(Size) + Size;
  std::size_t Seen = Peak.load();
  // A failed exchange reloads Seen; with Seen 100 and Now 150 it stores 150, but a larger peak set
  // meanwhile by another thread ends the loop and stays.
  while (Now > Seen && !Peak.compare_exchange_weak(Seen, Now)) {
  }
  return H + 1;
}

void* AllocateOrThrow(std::size_t Size) {
  void* P = Allocate(Size);
  if (!P)
    throw std::bad_alloc();
  return P;
}

void Release(void* P) noexcept {
  if (!P)
    return;
  // The header sits just before the pointer Allocate returned.
  Header* H = static_cast<Header*>(P) - 1;
  InUse.fetch_sub(H->Size);
  std::free(H);
}

} // namespace

std::size_t HeapBytesInUse() {
  return InUse.load();
}

HeapPeakScope::HeapPeakScope() : Base_(InUse.load()) {
  Peak.store(Base_);
}

std::size_t HeapPeakScope::ExtraPeak() const {
  return Peak.load() - Base_;
}

void* operator new(std::size_t Size) {
  return AllocateOrThrow(Size);
}
void* operator new[](std::size_t Size) {
  return AllocateOrThrow(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  return Allocate(Size);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
  return Allocate(Size);
}
void operator delete(void* P) noexcept {
  Release(P);
}
void operator delete[](void* P) noexcept {
  Release(P);
}
void operator delete(void* P, std::size_t) noexcept {
  Release(P);
}
void operator delete[](void* P, std::size_t) noexcept {
  Release(P);
}
void operator delete(void* P, const std::nothrow_t&) noexcept {
  Release(P);
}
void operator delete[](void* P, const std::nothrow_t&) noexcept {
  Release(P);
}
