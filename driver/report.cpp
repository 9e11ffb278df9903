#include "driver/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/bounded_copy.h"
#include "common/printable.h"
#include "driver/options.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "selection/next_file.h"
#include "selection/search.h"
#include "touch/touch.h"

run_counters counters;
char mod_time_text[time_text_size];

void fix_name_position() {
  const char* slash = std::strrchr(path_buffer, '/');
  name_position = slash != nullptr ? static_cast<std::size_t>(slash - path_buffer) + 1 : 0;
}

void format_mod_time(int32_t write_time) {
  std::tm local{};
  if (write_time < 0 || !local_time(write_time, local)) {
    copy_bounded(mod_time_text, unknown_mod_time);
    return;
  }
  // Room for any int, though local time of a 32-bit time always gives 19 characters.
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  copy_bounded(mod_time_text, text);
}

bool compose_path() {
  if (selection.list_mode != 0) {
    // Each chosen name carries its own path from the common folder ("sub/two.jpg" when the
    // names came from several folders), so its name goes after its own last "/".
    fix_name_position();
  }
  return copy_bounded(path_buffer + name_position, path_buffer_size - name_position,
                      current_entry.name);
}

void report_overlong_path() {
  std::printf("Skipped %s: its path would be longer than %zu characters\n",
              printable(current_entry.name).c_str(), path_buffer_size - 1);
  flush_output();
}

namespace {

// Why a file's reading failed, as the end of the line that names it.
std::string failure_reason(const photo_answer& answer) {
  const std::string detail = std::to_string(answer.detail);
  switch (answer.outcome) {
    case reading_outcome::crashed:
      return "the image library crashed reading it (" +
             std::string(answer.crashed_by_signal ? "signal " : "exit code ") + detail + ")";
    case reading_outcome::timed_out:
      return "reading it took longer than " + detail + " seconds";
    case reading_outcome::out_of_memory:
      return "reading it needed more than " + detail + " MiB of memory";
    case reading_outcome::garbled:
      return "the image library's answer was malformed";
    case reading_outcome::not_started:
    case reading_outcome::read:
      break;
  }
  return "no process could be started to read it";
}

void print_line(const char* file, int open_file) {
  // The mod-time is rendered only for the line that shows it.
  if (time_taken_text[0] == '\0') {
    format_mod_time(current_entry.write_time);
  }
  // The time text came from a worker, which must not be able to forge a line either.
  std::printf("%s\t%s\n",
              printable(time_taken_text[0] != '\0' ? time_taken_text : mod_time_text).c_str(),
              file);
  ++counters.files_reported;
  if (time_taken_found != 0 && time_taken_text[0] != '\0') {
    bool counted = true;
    if (options.touch != 0) {
      counted = touch_file(open_file);
      if (!counted) {
        std::printf("Unable to set mod-time of %s\n", file);
      }
    }
    if (counted) {
      ++counters.files_with_time_taken;
    }
  }
}

}  // namespace

void report_file(const photo_answer& answer, int open_file) {
  time_taken_found = 0;
  time_taken_text[0] = '\0';
  // A chosen name is shown as chosen, with its path from the common folder.
  const bool whole_path = options.long_paths != 0 || selection.list_mode != 0;
  const std::string file = printable(whole_path ? path_buffer : current_entry.name);
  if (answer.outcome != reading_outcome::read) {
    // On standard error, which standard output's lines keep clear of; what stands before the
    // file comes first on a shared terminal.
    flush_output();
    std::fprintf(stderr, "shottime: Skipped %s: %s\n", file.c_str(),
                 failure_reason(answer).c_str());
    return;
  }
  std::fwrite(answer.messages.data(), 1, answer.messages.size(), stdout);
  if (!answer.loaded) {
    return;
  }
  time_taken_found = answer.time_taken_found;
  copy_bounded(time_taken_text, answer.time_taken_text);
  print_line(file.c_str(), open_file);
  flush_output();
}
