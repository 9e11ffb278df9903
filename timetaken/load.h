#pragma once

#include <FreeImage.h>

#include <string>

/// The framed library messages of the file being read, in the order the library emitted them;
/// whoever reads a file empties it first and takes what it holds afterwards.
extern std::string library_messages;

/// Loads the image at `path`. The file is opened once, without blocking, and its kind checked on
/// the opened descriptor; the format comes from its content, else from its name. `flags` go to
/// FreeImage's loader, except that a JPEG whose pixels are decoded is decoded at the smallest
/// scale and, when `flags` is 0 and leaving the colour out changes nothing the library says (see
/// `luma_alone_says_the_same`), in greyscale. Returns the image, which the caller unloads, or null
/// when the path names a folder, FIFO, socket or device (silently), the format is unknown or
/// unreadable, or the load fails. Prints nothing; the library's messages reach
/// `report_library_message`.
FIBITMAP* load_image(const char* path, int flags);

/// The library's output-message hook: appends "\n*** ", the format's name ("Unknown" when the
/// library has none for `format`), " Format\n", the message and " ***\n" to `library_messages`.
void report_library_message(FREE_IMAGE_FORMAT format, const char* message);

/// Silences what the libraries under FreeImage write to standard error on their own: libtiff
/// prints dozens of "unknown tag" lines while FreeImage reads a TIFF photo's EXIF. The tool writes
/// nothing to standard error; FreeImage still reports a load that fails through its hook.
void silence_library_chatter();
