#pragma once

#include <cstddef>

/// Reads one line from standard input, up to and without its line feed, of any length. Keeps its
/// first `capacity - 1` bytes in `dest`, zero-terminated, and drops the rest. Returns false, with
/// `dest` empty, at end of input before any character.
bool read_console_line(char* dest, std::size_t capacity);

/// Waits until the user has read the output: prints "Press Enter to continue . . . " and reads one
/// line. End of input returns at once, so a run with no input never hangs.
void wait_for_user();

/// Opens /dev/null on any of standard input, output and error that the tool was started without,
/// so that no file the run opens later can take their place: buffered output meant for the
/// terminal would otherwise be written into a photo.
void ensure_standard_streams();

/// Flushes standard output, remembering why the first flush that failed did: the C library keeps
/// only that an error happened, and the run reports it at its end.
void flush_output();

/// The error number of the first failed flush of standard output, 0 when none failed.
int output_error();
