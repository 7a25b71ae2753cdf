/*
 * Keeps one block of storage that serves either as a queue of pending writes or as a window of
 * bytes read ahead, with bWriting_ saying which. Writes are appended at cbEnd_ until Room() runs
 * out, and Written() empties the queue once the owner has sent them. On the reading side
 * ReadArea() hands out the storage, Filled() records what arrived and TakeUnread() advances
 * cbBegin_ through it.
 */
#include "Control/stream/FileBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trackfuse {

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
  if (this != &other) {
    storage_ = std::move(other.storage_);
    cbStorage_ = std::exchange(other.cbStorage_, 0);
    cbBegin_ = std::exchange(other.cbBegin_, 0);
    cbEnd_ = std::exchange(other.cbEnd_, 0);
    bWriting_ = std::exchange(other.bWriting_, false);
    lPendingAt_ = std::exchange(other.lPendingAt_, -1);
  }
  return *this;
}

bool FileBuffer::Allocate(size_t cb) {
  if (cbStorage_ >= cb) return true;
  // The old contents are not carried over. With writes pending the storage already has kCapacity
  // bytes, so the return above protects them.
  storage_.reset(new (std::nothrow) uint8_t[cb]);
  cbStorage_ = storage_ ? cb : 0;
  return storage_ != nullptr;
}

void FileBuffer::BeginWrites(int64_t lOffset) {
  cbBegin_ = cbEnd_ = 0;
  bWriting_ = true;
  lPendingAt_ = lOffset;
}

size_t FileBuffer::Room() const {
  if (!bWriting_) return kCapacity;
  if (lPendingAt_ < 0) return kCapacity - cbEnd_;
  // Up to the first multiple of kCapacity past where the pending writes
  // start; they never cross it, as they go out there.
  const auto lStart = static_cast<uint64_t>(lPendingAt_);
  // A start of 300000 gives a boundary of 524288 and so 224288 bytes in all; a start exactly on a
  // multiple gets the full 262144.
  const uint64_t lBoundary = (lStart / kCapacity + 1) * kCapacity;
  return static_cast<size_t>(lBoundary - lStart) - cbEnd_;
}

bool FileBuffer::HoldWrite(const uint8_t* p, size_t cb) {
  if (!bWriting_) BeginWrites(-1);
  if (cb > Room() || !Allocate(kCapacity)) return false;
  // Bytes put in place through WriteArea are already where they belong.
  uint8_t* pEnd = storage_.get() + cbEnd_;
  if (p != pEnd) std::memmove(pEnd, p, cb);
  cbEnd_ += cb;
  return true;
}

void FileBuffer::Written() {
  if (lPendingAt_ >= 0) lPendingAt_ += static_cast<int64_t>(cbEnd_);
  cbEnd_ = 0;
}

uint8_t* FileBuffer::WriteArea(size_t cb) {
  if (!bWriting_ || cb > Room() || !Allocate(kCapacity)) return nullptr;
  return storage_.get() + cbEnd_;
}

size_t FileBuffer::TakeUnread(uint8_t* p, size_t cb) {
  const size_t cbTaken = std::min(cb, UnreadBytes());
  if (cbTaken == 0) return 0;
  std::memcpy(p, storage_.get() + cbBegin_, cbTaken);
  cbBegin_ += cbTaken;
  return cbTaken;
}

uint8_t* FileBuffer::ReadArea() {
  Clear();
  return Allocate(kReadAheadBytes) ? storage_.get() : nullptr;
}

// The clamp keeps UnreadBytes() within what ReadArea() allocated.
void FileBuffer::Filled(size_t cb) { cbEnd_ = std::min(cb, kReadAheadBytes); }

void FileBuffer::Clear() {
  cbBegin_ = cbEnd_ = 0;
  bWriting_ = false;
  lPendingAt_ = -1;
}

void FileBuffer::Release() {
  Clear();
  storage_.reset();
  cbStorage_ = 0;
}

} // namespace trackfuse
