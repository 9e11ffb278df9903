#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

/// Reads up to `length` bytes at `offset` of a file into `out`; returns how many it read, fewer at
/// the end of the file.
using read_at_function =
    std::function<std::size_t(std::int64_t offset, unsigned char* out, std::size_t length)>;

/// Whether the JPEG decoder may be asked for the luma alone (FreeImage's JPEG_GREYSCALE) and still
/// say exactly what it says while decoding the photo in colour. A greyscale decode still reads and
/// checks every entropy-coded bit of every component: what it leaves out is the chroma's inverse
/// transforms, upsampling and colour conversion, which can draw no message but one. That one is the
/// colour decode's refusal of a frame whose sampling factors do not divide the largest ("Fractional
/// sampling not implemented yet"), which a greyscale decode, never upsampling chroma, would not
/// give. So: true for a frame of one component, or of three whose factors each divide the largest
/// (checked as the header path checks a frame, so a frame the decoder refuses anyway keeps it too).
/// The marker segments are walked from the start of the file to the first frame header, as the
/// decoder walks them; anything else on the way (fill bytes, a marker it would not skip, a scan
/// before the frame, the end of the file) says false, which keeps the colour decode.
bool luma_alone_says_the_same(const read_at_function& read_at);
