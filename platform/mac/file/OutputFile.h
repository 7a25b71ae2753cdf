#pragma once
// A file being written: opened by Create (created, or emptied when it is
// there), written at any offset, and closed. Nothing that Create did not
// make is ever removed: Discard takes back only a regular file it created.

#include <memory>
#include <span>
#include <string>

#include "platform/common/UniqueFd.h"

namespace trackfuse::ape {

class OutputFile {
public:
  // Null, with the system's reason in iErrno, when the path cannot be opened.
  static std::unique_ptr<OutputFile> Create(const std::string& sPath, int& iErrno);
  ~OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False on a short or failed write (a full disk); Errno() says why.
  bool WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // Ends a regular file at cbSize bytes; any other file (a device) keeps
  // what it took.
  bool Truncate(uint64_t cbSize);
  // False when the last writes could not be completed.
  bool Close();
  // Undoes Create where it can: a regular file it created is removed, one
  // that was there is left empty, anything else is left alone.
  void Discard();
  // The system's reason for the last failed call.
  int Errno() const { return iErrno_; }

private:
  OutputFile(UniqueFd fd, std::string sPath, bool bCreated, bool bRegular)
      : fd_(std::move(fd)), sPath_(std::move(sPath)), bCreated_(bCreated), bRegular_(bRegular) {}
  bool Failed();

  UniqueFd fd_;
  std::string sPath_;
  bool bCreated_;
  bool bRegular_;
  int iErrno_ = 0;
};

} // namespace trackfuse::ape
