/*
 * Implements the growable string for both character widths. Its methods pass through
 * EnsureInitialised, which turns an all-zero object into a live one, and growth goes through
 * Reserve, the one place that allocates. The text is stored without a terminator; CStr writes one
 * on demand into the extra unit that Reserve allocates beyond capacity_.
 */
#include "common/string.h"

#include <cstring>

#include "common/fatal.h"
#include "common/heap.h"

namespace {
const char kTooLarge[] = "Capacity of string is too large";
const char kBadRemove[] = "Invalid args of String.Remove operation";

template <typename Ch>
const Ch* EmptyText() {
  static const Ch empty[1] = {0};
  return empty;
}
}  // namespace

template <typename Ch>
void BasicString<Ch>::EnsureInitialised() {
  // Only two states are accepted: already marked, or entirely zero. Anything else, such as a
  // record filled with stray bytes, ends in FatalError before its pointer is used.
  if (state_ == kInitialised) return;
  if (state_ != 0 || data_ != nullptr || capacity_ != 0 || length_ != 0)
    FatalError("String not initialized");
  state_ = kInitialised;
}

template <typename Ch>
BasicString<Ch>::~BasicString() {
  Free(data_);
  data_ = nullptr;
  capacity_ = length_ = 0;
  // The fields are all zero again, which EnsureInitialised accepts as a fresh empty string.
  state_ = 0;
}

template <typename Ch>
Status BasicString<Ch>::Reserve(uint64_t count) {
  EnsureInitialised();
  if (count <= capacity_) return Status::Success();
  if (count > kMaxLength) return Status::Message(kTooLarge);

  // Doubles from the present capacity, so repeated appends reallocate rarely. An empty string
  // asked for 5 gets ((5 + 20) & ~15) + 15 = 31, a block of 32; asked for 40 next, it doubles to
  // 62 and rounds to 95.
  uint64_t capacity = capacity_ == 0 ? count : capacity_;
  while (capacity < count) capacity = capacity * 2 > kMaxLength ? kMaxLength : capacity * 2;
  // Round up to 16 less one, so that the block with its terminator is a whole
  // number of 16-character steps.
  capacity = ((capacity + 20) & ~uint64_t{15}) + 15;
  if (capacity > kMaxLength) capacity = kMaxLength;

  size_t bytes = static_cast<size_t>((capacity + 1) * sizeof(Ch));
  void* grown = data_ == nullptr ? Allocate(bytes) : Resize(data_, bytes);
  // On failure the fields are untouched, so the string keeps its old text and capacity.
  if (grown == nullptr) return Status::OutOfMemory();
  data_ = static_cast<Ch*>(grown);
  capacity_ = static_cast<uint32_t>(capacity);
  return Status::Success();
}

template <typename Ch>
Status BasicString<Ch>::Append(const Ch* text, uint64_t count) {
  EnsureInitialised();
  if (uint64_t{length_} + count > kMaxLength) return Status::Message(kTooLarge);
  if (count == 0) return Status::Success();
  Status reserved = Reserve(length_ + count);
  if (reserved.failed()) return reserved;
  memmove(data_ + length_, text, static_cast<size_t>(count) * sizeof(Ch));
  length_ += static_cast<uint32_t>(count);
  return Status::Success();
}

template <typename Ch>
Status BasicString<Ch>::Append(const Ch* text) {
  return Append(text, TextLength(text));
}

template <typename Ch>
Status BasicString<Ch>::AppendChar(Ch c) {
  EnsureInitialised();
  Status reserved = Reserve(uint64_t{length_} + 1);
  if (reserved.failed()) return reserved;
  data_[length_++] = c;
  return Status::Success();
}

template <typename Ch>
Status BasicString<Ch>::AppendPath(const Ch* component) {
  EnsureInitialised();
  // Only one separator is dropped from the component, and the one inserted follows the path's
  // first character: "/home" and "x" give "/home/x", "C:\a" and "\b" give "C:\a\b".
  if (length_ != 0 && !IsPathSeparator(data_[length_ - 1])) {
    Status added = AppendChar(PathSeparatorFor(data_[0]));
    if (added.failed()) return added;
  }
  if (IsPathSeparator(component[0])) ++component;
  return Append(component);
}

template <typename Ch>
Status BasicString<Ch>::Remove(uint64_t position, uint64_t count) {
  EnsureInitialised();
  if (position > kMaxLength || position + count > length_) return Status::Message(kBadRemove);
  // The tail closes the gap: with length 10, position 2 and count 3, the 5 characters from 5 on
  // move to 2 and the length becomes 7.
  uint64_t tail = length_ - position - count;
  if (tail != 0) memmove(data_ + position, data_ + position + count, tail * sizeof(Ch));
  length_ -= static_cast<uint32_t>(count);
  return Status::Success();
}

template <typename Ch>
Ch BasicString<Ch>::At(uint32_t index) {
  EnsureInitialised();
  if (index >= length_) FatalError("Index out of string");
  return data_[index];
}

template <typename Ch>
void BasicString<Ch>::RemoveLast() {
  EnsureInitialised();
  if (length_ == 0) FatalError("String is empty");
  --length_;
}

template <typename Ch>
void BasicString<Ch>::Clear() {
  EnsureInitialised();
  // The block and its capacity stay, so a string reused in a loop need not allocate again.
  length_ = 0;
}

template <typename Ch>
uint32_t BasicString<Ch>::Length() {
  EnsureInitialised();
  return length_;
}

template <typename Ch>
uint32_t BasicString<Ch>::Capacity() {
  EnsureInitialised();
  return capacity_;
}

template <typename Ch>
const Ch* BasicString<Ch>::CStr() {
  EnsureInitialised();
  // data_ may still be null here, so an empty string hands out a shared static terminator.
  if (length_ == 0) return EmptyText<Ch>();
  data_[length_] = 0;
  return data_;
}

template <typename Ch>
const Ch* BasicString<Ch>::Data() {
  EnsureInitialised();
  return data_;
}

template class BasicString<char>;
template class BasicString<char16_t>;

uint32_t DecimalDigits(uint64_t value) {
  // Starts at 1 so that 0 has one digit; 999 is divided twice (99, 9) and gives 3.
  uint32_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}
