// A buffer of one piece, for moving files through memory a piece at a time:
// made when first needed, kept until its owner goes, so that copying many
// pieces (or many files) pays for its memory once. Large copies go through it
// rather than through a buffer of their whole size, whose pages would each be
// touched fresh.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/file_handle.h"
#include "common/heap.h"

class PieceBuffer {
 public:
  static constexpr uint32_t kSize = 65536;

  PieceBuffer() = default;
  PieceBuffer(const PieceBuffer&) = delete;
  PieceBuffer& operator=(const PieceBuffer&) = delete;
  ~PieceBuffer() { Free(bytes_); }

  // The piece's kSize bytes; null when the heap refuses them.
  uint8_t* Get() {
    if (bytes_ == nullptr) bytes_ = static_cast<uint8_t*>(Allocate(kSize));
    return bytes_;
  }

 private:
  uint8_t* bytes_ = nullptr;
};

// Writes `count` bytes of `value` at the file's position through `piece` (a
// PieceBuffer's bytes); false on any failure.
inline bool WriteRun(fileHandle& file, uint8_t* piece, uint8_t value, uint64_t count) {
  uint64_t first = count < PieceBuffer::kSize ? count : PieceBuffer::kSize;
  memset(piece, value, first);
  for (uint64_t size; count != 0; count -= size) {
    size = count < PieceBuffer::kSize ? count : PieceBuffer::kSize;
    if (!file.Write(piece, size)) return false;
  }
  return true;
}
