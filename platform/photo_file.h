#pragma once

#include <cstddef>
#include <cstdint>

/// One photo opened for reading, read through a window of its bytes so that the library's many
/// small reads and seeks cost one system call per window rather than one each.
struct photo_file {
  int descriptor = -1;
  int64_t size = 0;      ///< the file's size when it was opened
  int64_t position = 0;  ///< where the next read starts, as a stream's position would be
  int64_t window_start = 0;
  std::size_t window_length = 0;
  std::size_t next_fill = 0;  ///< how much the next refill reads: small first, then more
  unsigned char window[64 * 1024];
};

/// What opening a photo found.
enum class open_result {
  opened,   ///< a regular file, open for reading
  special,  ///< a folder, FIFO, socket or device: not opened for reading, never read
  failed,   ///< it could not be opened (gone, no permission...)
};

/// Opens `path` for reading without blocking (a FIFO or device named like a photo would otherwise
/// wait for ever) and checks its kind on the opened descriptor, so that a file swapped between the
/// look and the open cannot slip through. Only a regular file is left open in `file`.
open_result open_photo(const char* path, photo_file& file);

/// Closes `file`; a file that is not open is left alone.
void close_photo(photo_file& file);

/// Reads up to `length` bytes at the current position into `out` and moves the position past
/// them. Returns how many were read: fewer at the end of the file or on an error.
std::size_t read_photo(photo_file& file, void* out, std::size_t length);

/// Reads up to `length` bytes at `offset` into `out` without moving the position or refilling the
/// window: from the window when it holds them all, else from the file. Returns how many were read:
/// fewer at the end of the file or on an error.
std::size_t read_photo_at(photo_file& file, int64_t offset, void* out, std::size_t length);

/// Moves the position as fseek does (`origin` is SEEK_SET, SEEK_CUR or SEEK_END); a position past
/// the end is allowed and reads nothing. Returns false, leaving it alone, for a negative position.
bool seek_photo(photo_file& file, int64_t offset, int origin);
