#pragma once
// The file a writer of the platform's services makes: written in order (a
// muxer's output) or at offsets (header edits), read back at offsets. It
// keeps the system's reason (errno) for its first failed operation, the
// length its writes gave it, and whether this opening created it, so that
// giving up never removes what the run did not make.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/common/UniqueFd.h"

namespace trackfuse {

class OutputFile {
public:
  // A run's destination: created when it does not exist, else emptied in
  // place (its mode, owner and kind stay). Opened for reading too where the
  // file allows it. Null with errno set when it cannot be opened.
  static std::unique_ptr<OutputFile> CreateOrTruncate(const std::string& sPath);
  // As CreateOrTruncate, for a writer that goes back over what it wrote: a
  // destination that cannot seek (a pipe, a terminal) is refused with
  // ESPIPE before a byte reaches it.
  static std::unique_ptr<OutputFile> CreateSeekable(const std::string& sPath);
  // An existing file to edit in place; null with errno set.
  static std::unique_ptr<OutputFile> OpenExisting(const std::string& sPath);

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Created() const { return bCreated_; }
  bool IsRegular() const { return bRegular_; }
  // Whether ReadAt can read back what was written (not a write-only opening).
  bool IsReadable() const { return bReadable_; }
  // errno of the first operation that failed; 0 while none has.
  int Fault() const { return fault_; }
  // The file's length as this object's writes and cuts left it.
  uint64_t Extent() const { return cbExtent_; }

  // The length on disk.
  bool Size(uint64_t& cb);
  // False on a failure or when the file ends first.
  bool ReadAt(uint64_t at, uint8_t* p, size_t cb);
  bool WriteAt(uint64_t at, const uint8_t* p, size_t cb);
  bool WriteAt(uint64_t at, std::span<const uint8_t> bytes) {
    return WriteAt(at, bytes.data(), bytes.size());
  }
  // Ends a regular file at cb bytes; any other file (a device) keeps what it took.
  bool Truncate(uint64_t cb);
  // At the file's own position, which Seek moves.
  bool Write(const uint8_t* p, size_t cb);
  std::optional<uint64_t> Seek(int64_t offset, int whence);
  // Closes now, so that a late write error is seen.
  bool Close();
  // Gives up on a run's file that holds nothing useful: removed when this
  // opening created it and the path still names it, else a regular file is
  // emptied. Device nodes and what was there before stay. Keeps errno.
  void Discard();

private:
  OutputFile(UniqueFd fd, std::string sPath, bool bCreated);
  bool Failed();
  void Extend(uint64_t cbEnd);

  UniqueFd fd_;
  std::string sPath_;
  bool bCreated_ = false;
  bool bRegular_ = false;
  bool bReadable_ = false;
  int fault_ = 0;
  uint64_t cbExtent_ = 0;
  uint64_t position_ = 0;
};

} // namespace trackfuse
