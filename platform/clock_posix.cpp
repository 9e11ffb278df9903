#include "platform/clock.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

void init_time_zone() {
  // glibc reads an empty TZ as UTC; the tool's rule is "the system's zone unless TZ names one".
  // The system's zone is named as the file glibc reads without TZ: unnamed, glibc looks at that
  // file again at every mktime, a system call per photo touched; named, it is read once, and the
  // run keeps one zone from start to end.
  const char* zone = std::getenv("TZ");
  if (zone == nullptr || zone[0] == '\0') {
    setenv("TZ", ":/etc/localtime", 1);
  }
  tzset();
}

bool local_time(int64_t t, std::tm& out) {
  if (t < 0) {
    return false;
  }
  const std::time_t tt = static_cast<std::time_t>(t);
  return localtime_r(&tt, &out) != nullptr;
}

int32_t make_time(std::tm tm) {
  const std::time_t t = std::mktime(&tm);
  if (t < 0 || t > std::numeric_limits<int32_t>::max()) {
    return -1;
  }
  return static_cast<int32_t>(t);
}

int32_t current_time() {
  return static_cast<int32_t>(std::time(nullptr));
}
