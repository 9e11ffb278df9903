#include "driver/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include "common/bounded_copy.h"
#include "common/printable.h"
#include "driver/options.h"
#include "driver/report.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_dialogue.h"
#include "platform/file_times.h"
#include "platform/memory.h"
#include "reading/header_path.h"
#include "reading/pool.h"
#include "selection/chooser.h"
#include "selection/next_file.h"
#include "selection/search.h"
#include "timetaken/time_taken.h"

namespace {

// Where option parsing ends up: the pattern, or the way the run ends right away.
enum class parse_result { pattern, no_pattern, usage };

parse_result parse_arguments(int argc, char** argv, const char*& pattern) {
  for (int i = 1; i < argc; ++i) {
    if (!is_option(argv[i])) {
      pattern = argv[i];  // later arguments, options included, are ignored
      const int ignored = argc - i - 1;
      if (ignored > 0) {
        // Most often the shell expanded an unquoted pattern: only the first photo would be seen.
        std::fprintf(stderr,
                     "shottime: %d argument%s after the pattern %s ignored; quote the pattern "
                     "('*.jpg') so that shottime expands it\n",
                     ignored, ignored == 1 ? "" : "s", ignored == 1 ? "was" : "were");
      }
      return parse_result::pattern;
    }
    if (!set_option(argv[i][1])) {
      return parse_result::usage;
    }
  }
  return parse_result::no_pattern;
}

// The first file of the pattern, or -1 after the message that ends the run.
search_handle search_pattern(const char* pattern) {
  if (!copy_bounded(path_buffer, pattern)) {
    // A cut pattern would search for something the user never typed.
    std::printf("Pattern longer than %zu characters: %s\n", path_buffer_size - 1,
                printable(pattern).c_str());
    return no_match;
  }
  const search_handle search = start_search(path_buffer, current_entry);
  if (search == no_match) {
    std::printf("No %s files found\n", printable(path_buffer).c_str());
  }
  return search;
}

void print_header() {
  const std::string what = selection.list_mode != 0 ? "files..." : printable(path_buffer);
  std::printf(options.touch != 0 ? "Changing mod-times to time-taken for %s\n\n"
                                 : "Displaying time-taken for %s\n\n",
              what.c_str());
}

void print_summary() {
  std::printf(options.touch != 0 ? "\n%d files, mod-time set to time-taken for %d files\n"
                                 : "\n%d files, time-taken available for %d files\n",
              counters.files_reported, counters.files_with_time_taken);
}

// A file taken from the search ahead of its report, so that the workers read it while earlier
// files are printed; it keeps what the report of it needs.
struct queued_file {
  file_entry entry;
  char path[path_buffer_size];
  bool composed;             // false when its path would not fit in `path_buffer`
  bool from_header = false;  // answered here from its header, not by a worker
  photo_answer answer;
  int descriptor = -1;  // for a touch, the file as its header was read; -1 when not kept open
};

// Takes the current file into the queue: a plain JPEG read without pixels is answered from its
// header here, any other file is handed to the workers.
void queue_current_file(std::deque<queued_file>& queue, int flags) {
  queued_file& file = queue.emplace_back();
  file.entry = current_entry;
  file.composed = compose_path();
  std::memcpy(file.path, path_buffer, path_buffer_size);
  if (!file.composed) {
    return;
  }
  file.from_header =
      (flags & FIF_LOAD_NOPIXELS) != 0 &&
      answer_from_header(path_buffer, file.answer, options.touch != 0 ? &file.descriptor : nullptr);
  if (!file.from_header) {
    submit_photo(path_buffer, flags);
  }
}

// Reports the oldest queued file with `current_entry` and `path_buffer` as they were when it was
// taken, then puts back what the search has moved on to.
void report_queued_file(const queued_file& file) {
  const file_entry searched_entry = current_entry;
  char searched_path[path_buffer_size];
  std::memcpy(searched_path, path_buffer, path_buffer_size);
  current_entry = file.entry;
  std::memcpy(path_buffer, file.path, path_buffer_size);
  if (file.from_header) {
    report_file(file.answer, file.descriptor);
    if (file.descriptor != -1) {
      close_timed_file(file.descriptor);
    }
  } else if (file.composed) {
    photo_answer answer;
    await_answer(answer);
    report_file(answer);
  } else {
    report_overlong_path();
  }
  current_entry = searched_entry;
  std::memcpy(path_buffer, searched_path, path_buffer_size);
}

// Reports every file from the current one on, in the order the search yields them.
void report_files(search_handle search) {
  // A full decode also reports damaged image data; the header alone is what the report needs.
  const int flags = options.fast != 0 ? FIF_LOAD_NOPIXELS : 0;
  open_pool();
  std::deque<queued_file> queue;
  while (search != end_of_files || !queue.empty()) {
    while (search != end_of_files && queue.size() < pool_window()) {
      queue_current_file(queue, flags);
      search = next_file(search);
    }
    report_queued_file(queue.front());
    queue.pop_front();
  }
  close_pool();
}

}  // namespace

void reset_run_state() {
  options = run_options{};
  counters = run_counters{};
  current_entry = file_entry{};
  path_buffer[0] = '\0';
  name_position = 0;
  release_region(selection.buffer);
  selection = selection_list{};
  reset_chooser_state();
  time_taken_text[0] = '\0';
  time_taken_found = 0;
  mod_time_text[0] = '\0';
}

namespace {

// The run from the time zone to the pause; returns the exit code.
int run_job(int argc, char** argv) {
  init_time_zone();
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "shottime";
  const bool started_bare = argc == 1;

  const char* pattern = nullptr;
  search_handle search = no_match;
  switch (parse_arguments(argc, argv, pattern)) {
    case parse_result::usage:
      show_usage(program);
      return exit_ok;
    case parse_result::pattern:
      search = search_pattern(pattern);
      break;
    case parse_result::no_pattern: {
      bool touch_chosen = false;
      search = choose_files(started_bare, touch_chosen);
      if (touch_chosen) {
        options.touch = 1;
      }
      break;
    }
  }
  if (search == no_match || search == end_of_files) {
    flush_output();  // no pause: the message is the last word of the run
    return exit_failure;
  }

  if (options.quiet == 0) {
    print_header();
  }
  fix_name_position();
  counters = run_counters{};
  report_files(search);
  if (options.quiet == 0) {
    print_summary();
  }
  flush_output();
  if (started_bare) {
    pause_console();
  }
  return exit_ok;
}

// A run whose output was lost (a full disk, /dev/full) must not look like a success. A reader that
// left early is no failure: the default SIGPIPE ends the run quietly, and where it is ignored the
// EPIPE that follows is let go the same way.
int check_output(int exit_code) {
  flush_output();
  const int error = output_error();
  if (error == 0 || error == EPIPE) {
    return exit_code;
  }
  std::fprintf(stderr, "shottime: error writing standard output: %s\n", std::strerror(error));
  return exit_failure;
}

}  // namespace

int run(int argc, char** argv) {
  ensure_standard_streams();
  return check_output(run_job(argc, argv));
}
