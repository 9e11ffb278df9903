#include "touch/touch.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/file_times.h"
#include "selection/next_file.h"
#include "selection/search.h"
#include "timetaken/time_taken.h"

namespace {

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Far beyond any year mktime accepts, and far from int's limits once 1900 is taken off.
constexpr long long largest_number = 1'000'000'000;

// atoi's reading of the number at `position`, bounded so that no digit run can overflow.
int read_number(const char* text, std::size_t position) {
  if (position >= std::strlen(text)) {
    return 0;
  }
  const char* p = text + position;
  while (is_space(*p)) {
    ++p;
  }
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') {
    ++p;
  }
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < largest_number) {
      value = value * 10 + (*p - '0');
    }
  }
  value = std::min(value, largest_number);
  return static_cast<int>(negative ? -value : value);
}

int32_t access_time_to_set() {
  return current_entry.access_time == -1 ? current_time() : current_entry.access_time;
}

bool set_from_text(int file, int is_dst) {
  const int32_t write_time = make_time(parse_time_text(time_taken_text, is_dst));
  return set_file_times(file, access_time_to_set(), write_time);
}

// Whether the file's write time, read back from the file system, renders as the time-taken's
// hour and minute. A zone whose daylight-saving shift is half an hour (Lord Howe Island) shows the
// difference in the minute alone. A write time local time cannot render counts as shown.
bool shows_time_taken(int file) {
  std::tm shown{};
  if (!local_time(entry_time(file_write_time(file)), shown)) {
    return true;
  }
  return shown.tm_hour == read_number(time_taken_text, 11) &&
         shown.tm_min == read_number(time_taken_text, 14);
}

}  // namespace

std::tm parse_time_text(const char* text, int is_dst) {
  std::tm tm{};
  tm.tm_year = read_number(text, 0) - 1900;
  tm.tm_mon = read_number(text, 5) - 1;
  tm.tm_mday = read_number(text, 8);
  tm.tm_hour = read_number(text, 11);
  tm.tm_min = read_number(text, 14);
  tm.tm_sec = read_number(text, 17);
  tm.tm_isdst = is_dst;
  return tm;
}

bool touch_file(int open_file) {
  int file = open_file != -1 ? adopt_to_set_times(open_file) : cannot_adopt;
  const bool opened_here = file == cannot_adopt;
  if (opened_here) {
    file = open_to_set_times(path_buffer);
  }
  if (file == -1) {
    return false;
  }
  // A first setting that is refused changed nothing, and a second one would only set the file an
  // hour off; once the first took effect, the file is set, whatever the second does.
  const bool set = set_from_text(file, 0);
  if (set && !shows_time_taken(file)) {
    set_from_text(file, 1);
  }
  if (opened_here) {
    close_timed_file(file);
  }
  return set;
}
