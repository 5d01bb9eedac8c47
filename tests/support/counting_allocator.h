#pragma once

#include <cstddef>

// A program that links counting_allocator has its global operator new and delete replaced by
// versions that count the bytes in use. Allocation is deterministic for a given input, so the
// count shows what an operation needs without depending on timing or the C library's heap.

// Bytes allocated with operator new and not yet freed.
std::size_t HeapBytesInUse();

// The most bytes in use at any time since the scope began, above those in use when it began.
class HeapPeakScope {
public:
  HeapPeakScope();
  std::size_t ExtraPeak() const;

private:
  std::size_t Base_;
};
