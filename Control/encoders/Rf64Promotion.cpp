#include "Control/encoders/Rf64Promotion.h"

#include <cerrno>

#include "Control/encoders/WavHeader.h"
#include "Control/tags/FileRegionMover.h"

namespace trackfuse {

namespace {

// The reason the last file call gave; a call that failed without one (a seek
// that landed elsewhere) counts as an I/O error.
int LastErrno() {
  const int iErrno = LastFileError().iErrno;
  return iErrno != 0 ? iErrno : EIO;
}

bool WriteAt(FileRecord& file, int64_t lOffset, const std::vector<uint8_t>& bytes) {
  const auto cb = static_cast<int32_t>(bytes.size());
  return FileSeek(file, lOffset, FILE_BEGIN) == lOffset &&
         FileWrite(file, bytes.data(), cb) == cb && FileFlush(file) == 0;
}

} // namespace

int Rf64Promotion::Promote(FileRecord& file, const std::vector<uint8_t>& formatRecord,
                           uint64_t cbData, uint32_t nBlockAlign) {
  const uint64_t cbHeader = WavHeader::SizeFor(static_cast<uint32_t>(formatRecord.size()));
  if (const int iErrno = MakeRoom(file, cbHeader + cbData)) return iErrno;
  if (const int iErrno = MoveData(file, cbHeader, cbData)) return iErrno;
  const uint64_t nSamples = nBlockAlign ? cbData / nBlockAlign : 0;
  if (!WriteAt(file, 0, WavHeader::RenderRf64(formatRecord, cbData, nSamples))) return LastErrno();
  return 0;
}

int Rf64Promotion::MakeRoom(FileRecord& file, uint64_t cbFile) {
  const auto lEnd = static_cast<int64_t>(cbFile);
  if (WriteAt(file, lEnd, std::vector<uint8_t>(WavHeader::kDs64ChunkSize, 0))) return 0;
  const int iErrno = LastErrno();
  // What part of the room did reach the disk goes again.
  FileTruncate(file, lEnd);
  return iErrno;
}

int Rf64Promotion::MoveData(FileRecord& file, uint64_t cbHeader, uint64_t cbData) {
  const auto lFrom = static_cast<int64_t>(cbHeader);
  const int64_t lTo = lFrom + WavHeader::kDs64ChunkSize;
  const auto cbLength = static_cast<int64_t>(cbData);
  FileRegionMover mover(file);
  if (mover.Move(lFrom, lTo, cbLength)) return 0;
  const int iErrno = LastErrno();
  // The tail already moved goes back, and so does the room made for it: the
  // provisional header describes the file again.
  const int64_t cbMoved = mover.Moved();
  const int64_t lTail = lFrom + cbLength - cbMoved;
  FileRegionMover undo(file);
  if (undo.Move(lTail + WavHeader::kDs64ChunkSize, lTail, cbMoved))
    FileTruncate(file, lFrom + cbLength);
  return iErrno;
}

} // namespace trackfuse
