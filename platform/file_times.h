#pragma once

#include <cstdint>

/// Opens the file at `path` so that its times can be set: for reading and writing, so that a file
/// the user may not write is refused, and without blocking. Returns the descriptor, or -1 when it
/// cannot be opened so or is no regular file.
int open_to_set_times(const char* path);

/// What `adopt_to_set_times` returns when the system cannot check a descriptor's permission.
inline constexpr int cannot_adopt = -2;

/// Takes `descriptor`, a regular file already open for reading, so that its times can be set
/// through it: as `open_to_set_times` does, a file the user may not write is refused. Returns
/// `descriptor`, -1 when it is refused, or `cannot_adopt`; the caller still owns and closes it.
int adopt_to_set_times(int descriptor);

/// Sets the last-access and last-write times of the open file (seconds since 1970 UTC), leaving its
/// contents and creation time alone. Returns false, changing nothing, when either time cannot be
/// rendered as local time (-1 above all) or the setting fails.
bool set_file_times_posix(int descriptor, int32_t access_time, int32_t write_time);

/// The setter the tool calls; tests point it elsewhere to make a setting fail.
extern bool (*set_file_times)(int descriptor, int32_t access_time, int32_t write_time);

/// The open file's last-write time in seconds since 1970 UTC, as the file system now holds it;
/// -1 when it cannot be read.
int64_t file_write_time(int descriptor);

/// Closes a descriptor from `open_to_set_times`, or one kept open for `adopt_to_set_times`.
void close_timed_file(int descriptor);
