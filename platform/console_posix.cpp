/*
 * Reads console lines one character at a time and shows the Enter prompt. It also records the
 * first failure to flush standard output and reopens missing standard descriptors on /dev/null.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool read_console_line(char* dest, std::size_t capacity) {
  std::size_t length = 0;
  bool any = false;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') {
    any = true;
    // One byte is kept for the terminator. With capacity 32, at most 31 bytes are stored and the
    // rest of the line is read and dropped.
    if (length + 1 < capacity) {
      dest[length++] = static_cast<char>(c);
    }
  }
  if (capacity > 0) {
    dest[length] = '\0';
  }
  // An empty line is still a line. Only end of input before any character gives false.
  return any || c == '\n';
}

void wait_for_user() {
  std::fputs("Press Enter to continue . . . ", stdout);
  flush_output();
  char ignored[2];
  read_console_line(ignored, sizeof ignored);
  std::fputs("\n", stdout);
}

namespace {

// Why standard output first failed; 0 while it has not.
int first_output_error = 0;

}  // namespace

void flush_output() {
  if (std::fflush(stdout) != 0 && first_output_error == 0) {
    // EIO is used when fflush left errno at 0, so a failure never records 0.
    first_output_error = errno != 0 ? errno : EIO;
  }
}

int output_error() {
  return first_output_error;
}

void ensure_standard_streams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is the missing stream itself.
      const int null = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
      // If an earlier stream's open failed, the new descriptor lands on that lower number and is
      // closed again.
      if (null != -1 && null != stream) {
        close(null);
      }
    }
  }
}
