#pragma once
// The bytes a FileRecord holds between its callers and its handle: writes
// not yet made, or what a read took from the file beyond what was asked;
// never both at once. The storage is taken on first use, as much as reading
// ahead or writing needs, and given back when the file closes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace trackfuse {

class FileBuffer {
public:
  // Large enough that a join writes at disk speed, small enough that a few
  // open files stay cheap. Pending writes go out when they reach a file
  // offset that is a multiple of it: aligned pieces are what the page cache
  // writes fastest.
  static constexpr size_t kCapacity = 256 * 1024;
  // What a small read reads ahead. Reads this large gain nothing from it and
  // go straight to the caller; a header read followed by a seek wastes
  // little.
  static constexpr size_t kReadAheadBytes = 16 * 1024;

  FileBuffer() = default;
  FileBuffer(FileBuffer&& other) noexcept { *this = std::move(other); }
  FileBuffer& operator=(FileBuffer&& other) noexcept;

  // Holds writes from now on, empty, the first to land at file offset
  // lOffset; -1 where the handle has no offset (they go out when the buffer
  // is full).
  void BeginWrites(int64_t lOffset);
  bool Writing() const { return bWriting_; }
  size_t PendingWrites() const { return bWriting_ ? cbEnd_ : 0; }
  const uint8_t* PendingData() const { return storage_.get(); }
  // Bytes the buffer takes before its pending writes are due.
  size_t Room() const;
  // Keeps cb bytes to write later (beginning writes at an unknown offset if
  // need be); false, keeping nothing, beyond Room() or without memory.
  bool HoldWrite(const uint8_t* p, size_t cb);
  // The pending writes went out: empty, the next writes follow them.
  void Written();
  // Room for cb bytes after the writes pending, for a caller to fill in
  // place and then pass to HoldWrite, which then copies nothing; null beyond
  // Room() or when not writing.
  uint8_t* WriteArea(size_t cb);

  size_t UnreadBytes() const { return bWriting_ ? 0 : cbEnd_ - cbBegin_; }
  // Copies up to cb bytes of what was read ahead to p; the count copied.
  size_t TakeUnread(uint8_t* p, size_t cb);
  // The buffer, emptied, with room to read kReadAheadBytes ahead; Filled
  // then says how many arrived.
  uint8_t* ReadArea();
  void Filled(size_t cb);

  // Forgets everything held, and where writes would go.
  void Clear();
  void Release();

private:
  // At least cb bytes of storage; called only while nothing is held, so a
  // buffer that has only read grows when it comes to writing.
  bool Allocate(size_t cb);

  std::unique_ptr<uint8_t[]> storage_;
  size_t cbStorage_ = 0;
  size_t cbBegin_ = 0;
  size_t cbEnd_ = 0;
  bool bWriting_ = false;
  int64_t lPendingAt_ = -1; // file offset of the first pending byte
};

} // namespace trackfuse
