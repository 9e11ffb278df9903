#pragma once

#include <cstdint>

#include "reading/answer.h"
#include "timetaken/time_taken.h"

/// How many files a run reported; only ever increased.
struct run_counters {
  int32_t files_reported = 0;         ///< files that loaded and got a line
  int32_t files_with_time_taken = 0;  ///< of those, the ones with a time-taken (and, when
                                      ///< touching, whose mod-time was set)
};

/// The run's counters.
extern run_counters counters;

/// The current file's mod-time, "YYYY-MM-DD HH:MM:SS" or "yyyy-mm-dd ??:??:??".
extern char mod_time_text[time_text_size];

/// Shown when a file has no mod-time that local time can render.
inline constexpr char unknown_mod_time[] = "yyyy-mm-dd ??:??:??";

/// Fixes `name_position` just after the last "/" of `path_buffer`, or at its start.
void fix_name_position();

/// Renders `write_time` into `mod_time_text`, or the unknown form for -1 or a time local time
/// cannot render.
void format_mod_time(int32_t write_time);

/// Writes `current_entry`'s name at `name_position` of `path_buffer`. Returns false, leaving the
/// buffer alone, when the path would be longer than the buffer holds.
bool compose_path();

/// Says that `current_entry` is skipped because its path would not fit in `path_buffer`.
void report_overlong_path();

/// Reports `current_entry`, whose path is in `path_buffer`, from what reading it gave: the
/// library's messages, then its time-taken (or mod-time) and name; counts it and, when touching,
/// sets its mod-time. A file that did not load gets no line. A file whose reading failed (the
/// library crashed or hung on it, or it needed too much memory) gets a line on standard error
/// that names it and says why, and is neither counted nor touched. `open_file`, when given, is the
/// file open for reading, which touching then goes through; it stays open.
void report_file(const photo_answer& answer, int open_file = -1);
