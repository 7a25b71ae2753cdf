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
  // open files stay cheap.
  static constexpr size_t kCapacity = 256 * 1024;
  // What a small read reads ahead. Reads this large gain nothing from it and
  // go straight to the caller; a header read followed by a seek wastes
  // little.
  static constexpr size_t kReadAheadBytes = 16 * 1024;

  FileBuffer() = default;
  FileBuffer(FileBuffer&& other) noexcept { *this = std::move(other); }
  FileBuffer& operator=(FileBuffer&& other) noexcept;

  size_t PendingWrites() const { return bWriting_ ? cbEnd_ : 0; }
  const uint8_t* PendingData() const { return storage_.get(); }
  // Keeps cb bytes to write later; false, keeping nothing, when they do not
  // fit beside the writes already pending.
  bool HoldWrite(const uint8_t* p, size_t cb);
  // Room for cb bytes after the writes pending, for a caller to fill in
  // place and then pass to HoldWrite, which then copies nothing; null when
  // they do not fit or read-ahead is held.
  uint8_t* WriteArea(size_t cb);

  size_t UnreadBytes() const { return bWriting_ ? 0 : cbEnd_ - cbBegin_; }
  // Copies up to cb bytes of what was read ahead to p; the count copied.
  size_t TakeUnread(uint8_t* p, size_t cb);
  // The buffer, emptied, with room to read kReadAheadBytes ahead; Filled
  // then says how many arrived.
  uint8_t* ReadArea();
  void Filled(size_t cb);

  // Forgets everything held.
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
};

} // namespace trackfuse
