#pragma once

#include <cstddef>

/// What reading a JPEG's header found.
enum class header_verdict {
  answered,    ///< sure: the image library would load the photo and find exactly this time-taken
  unsure,      ///< the photo must go to the image library
  needs_more,  ///< the header runs past the bytes given; `needed` says how far
};

/// The most header bytes worth holding: past this the photo goes to the image library.
inline constexpr std::size_t longest_jpeg_header = std::size_t{1} << 20;

/// Reads the time-taken from the header of a baseline JPEG held in `bytes` (the file's first
/// `length` bytes), without the image library, and only where it is sure of the library's answer
/// when the library loads the photo without its pixels: the markers up to the first scan are
/// checked as the JPEG decoder checks them before it reads any image data, and the one EXIF block
/// is walked as the library walks it. On `answered`, the time-taken is in `time_taken_text` and
/// `time_taken_found` (which the caller clears first), by the same rules as the library's tags.
/// On `needs_more`, `needed` is the length to read before asking again. Never reads outside
/// `bytes`, and allocates nothing.
header_verdict read_jpeg_header(const unsigned char* bytes, std::size_t length,
                                std::size_t& needed);
