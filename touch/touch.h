#pragma once

#include <ctime>

/// Sets the mod-time of the file named in `path_buffer` to `time_taken_text`, read as local time,
/// through one open descriptor (`open_file` when the file is already open for reading, which stays
/// open; else one opened here): first as standard time; when the hour or minute then read back
/// from the file differs from the text's, once more as daylight-saving time. Each setting also sets
/// the access time, to `current_entry`'s or now when it has none. Returns true when the first
/// setting took effect (the file is then set, whether or not a second one was needed and took),
/// false when the file could not be set (unwritable, or a time outside 1970..2038), in which case
/// nothing was changed and no second setting was tried.
bool touch_file(int open_file = -1);

/// The wall-clock fields of a time text "YYYY-MM-DD HH:MM:SS", each read at its fixed position the
/// way atoi reads a number (a position past the text's end reads 0), with `tm_isdst` as given.
std::tm parse_time_text(const char* text, int is_dst);
