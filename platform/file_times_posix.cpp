#include "platform/file_times.h"

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/clock.h"

bool (*set_file_times)(int, int32_t, int32_t) = set_file_times_posix;

int open_to_set_times(const char* path) {
  const int descriptor = open(path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    return -1;
  }
  struct stat st {};
  if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

int adopt_to_set_times(int descriptor) {
  // The file's own write permission, as opening it for writing would check it (the mount and
  // immutability included), without a second open or a second lookup of its name.
  if (faccessat(descriptor, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0) {
    return descriptor;
  }
  // A kernel before 5.8 cannot check a descriptor this way.
  return errno == ENOSYS || errno == EINVAL ? cannot_adopt : -1;
}

bool set_file_times_posix(int descriptor, int32_t access_time, int32_t write_time) {
  std::tm unused{};
  if (!local_time(access_time, unused) || !local_time(write_time, unused)) {
    return false;  // never set a file to 1969-12-31 for a time that failed to convert
  }
  const struct timespec times[2] = {{access_time, 0}, {write_time, 0}};
  return futimens(descriptor, times) == 0;
}

int64_t file_write_time(int descriptor) {
  struct stat st {};
  return fstat(descriptor, &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : -1;
}

void close_timed_file(int descriptor) {
  close(descriptor);
}
