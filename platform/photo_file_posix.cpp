#include "platform/photo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A header-only load reads a few kilobytes of a photo of megabytes: the window starts at a page
// and doubles with each refill, so reading the headers copies little and reading the whole file
// takes few calls.
constexpr std::size_t first_fill = 4096;

}  // namespace

open_result open_photo(const char* path, photo_file& file) {
  file.descriptor = -1;
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor == -1) {
    // Folders, FIFOs and devices all open read-only without blocking: only a file that is gone
    // or forbidden lands here.
    return open_result::failed;
  }
  struct stat st {};
  if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(descriptor);
    return open_result::special;
  }
  file.descriptor = descriptor;
  file.size = st.st_size;
  file.position = 0;
  file.window_start = 0;
  file.window_length = 0;
  file.next_fill = first_fill;
  return open_result::opened;
}

void close_photo(photo_file& file) {
  if (file.descriptor != -1) {
    close(file.descriptor);
    file.descriptor = -1;
  }
}

namespace {

// Reads at `offset` until `length` bytes, the end of the file or an error.
std::size_t read_at(int descriptor, unsigned char* out, std::size_t length, int64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(descriptor, out + done, length - done, offset + done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Copies what the window holds of [position, position + length) and returns how much.
std::size_t take_from_window(photo_file& file, unsigned char* out, std::size_t length) {
  const int64_t window_end = file.window_start + static_cast<int64_t>(file.window_length);
  if (file.position < file.window_start || file.position >= window_end) {
    return 0;
  }
  const std::size_t n = std::min(length, static_cast<std::size_t>(window_end - file.position));
  std::memcpy(out, file.window + (file.position - file.window_start), n);
  file.position += static_cast<int64_t>(n);
  return n;
}

}  // namespace

std::size_t read_photo_at(photo_file& file, int64_t offset, void* out, std::size_t length) {
  const int64_t window_end = file.window_start + static_cast<int64_t>(file.window_length);
  if (offset >= file.window_start && offset + static_cast<int64_t>(length) <= window_end) {
    std::memcpy(out, file.window + (offset - file.window_start), length);
    return length;
  }
  return read_at(file.descriptor, static_cast<unsigned char*>(out), length, offset);
}

std::size_t read_photo(photo_file& file, void* out, std::size_t length) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = take_from_window(file, bytes, length);
  while (done < length) {
    if (length - done >= file.next_fill) {
      // A large read goes straight to its destination, not through the window.
      const std::size_t n = read_at(file.descriptor, bytes + done, length - done, file.position);
      file.position += static_cast<int64_t>(n);
      return done + n;
    }
    file.window_start = file.position;
    file.window_length = read_at(file.descriptor, file.window, file.next_fill, file.position);
    file.next_fill = std::min(sizeof file.window, 2 * file.next_fill);
    const std::size_t n = take_from_window(file, bytes + done, length - done);
    if (n == 0) {
      break;
    }
    done += n;
  }
  return done;
}

bool seek_photo(photo_file& file, int64_t offset, int origin) {
  int64_t base = 0;
  if (origin == SEEK_CUR) {
    base = file.position;
  } else if (origin == SEEK_END) {
    base = file.size;
  } else if (origin != SEEK_SET) {
    return false;
  }
  if (offset < -base) {
    return false;
  }
  file.position = base + offset;
  return true;
}
