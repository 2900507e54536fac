// The deliverables' global allocation operators: all memory through the guarded
// heap. Built without exceptions, a refused allocation yields null.
#include <cstddef>
#include <new>

#include "common/heap.h"

// Size 0 asks for one byte: every object needs an address of its own.
void* operator new(std::size_t size) { return Allocate(size ? size : 1); }
void* operator new[](std::size_t size) { return Allocate(size ? size : 1); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size ? size : 1); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
