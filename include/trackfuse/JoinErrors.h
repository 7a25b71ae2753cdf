#pragma once
// The numbers and texts of the Error events a join raises, and what each
// one does to the join. A number may stand for several failures: the text
// tells them apart. LastErrorDetail() adds the path and the system's reason
// where they are known.

#include <cstdint>

namespace trackfuse {

struct JoinError {
  int32_t lNumber;
  const char* sText;
};

// Raised before the join starts, or when its first entry fails: the join
// ends without writing anything.
inline constexpr JoinError kErrNothingToJoin{1, "Nothing to join."};
inline constexpr JoinError kErrUnsupportedTarget{4, "Doesn't support file format"};
inline constexpr JoinError kErrCantInitEncoder{6, "Can't init formats conversion"};
inline constexpr JoinError kErrDestinationIsSource{6, "Destination is one of the source files"};

// An entry that cannot be opened or converted: the first one ends the join,
// a later one is skipped and the join goes on. A missing file raises
// kErrFileMissing just before kErrCantOpenSource.
inline constexpr JoinError kErrFileMissing{1, "File doen't exist"};
inline constexpr JoinError kErrCantOpenSource{1, "Can't open source file"};
inline constexpr JoinError kErrCantInitConversion{5, "Can't init conversion"};

// A source that fails while it is read (a CD sector that cannot be read):
// the entry ends there, keeping what was read, and the join goes on. No
// error that ends a join uses this number.
inline constexpr JoinError kErrCantReadSource{13, "Can't read source file"};

// Faults of the output end the join; the file keeps what was written,
// finished. "Can't encode audio" carries the encoder's code: 9 for a write
// that failed (a full disk, a file-size limit), 2 to 10 for the encoder's
// own faults. "Can't finish output file" carries the encoder's code too, or
// 12 when the file written was removed or replaced while the join ran.
inline constexpr JoinError kErrCantEncode{9, "Can't encode audio"};
inline constexpr JoinError kErrCantFinish{12, "Can't finish output file"};

// What the component itself lacks: memory, or Init before the join.
inline constexpr JoinError kErrJoinOutOfMemory{7, "Out of memory"};

// Every row above, in the order the README's table lists them.
inline constexpr JoinError kJoinErrors[] = {
    kErrNothingToJoin, kErrUnsupportedTarget, kErrCantInitEncoder,    kErrDestinationIsSource,
    kErrFileMissing,   kErrCantOpenSource,    kErrCantInitConversion, kErrCantReadSource,
    kErrCantEncode,    kErrCantFinish,        kErrJoinOutOfMemory,
};

} // namespace trackfuse
