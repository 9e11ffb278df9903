/*
 * Tests `luma_alone_says_the_same` by feeding it JPEG byte streams built in memory, through a
 * reader that counts its calls. `segment` and `frame` assemble marker segments and frame headers.
 * Each case checks both the verdict and that the walk reads whole segments, not single bytes. A
 * second test checks that a long run of segments before the frame makes it give up within a
 * bounded number of reads.
 */
#include "timetaken/jpeg_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The two length bytes are big-endian and count themselves as well as the data. For example,
// "hello" gives a length of 7, written as 00 07.
std::string segment(unsigned char marker, const std::string& data) {
  const std::size_t length = data.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         data;
}

// A frame header's contents: 8-bit samples, 48 x 64 pixels, one component per sampling byte.
std::string frame(const std::vector<unsigned char>& samplings, char precision = 8) {
  // The fields are the precision byte, then height and width as two big-endian bytes each, then
  // the component count. With three components the contents come to 6 + 3 × 3 = 15 bytes.
  std::string data{precision, 0, 48, 0, 64, static_cast<char>(samplings.size())};
  for (std::size_t i = 0; i < samplings.size(); ++i) {
    // Each component gets an id counting from 1, its sampling byte (horizontal factor in the high
    // nibble, vertical in the low), and quantisation table 0.
    data += std::string{static_cast<char>(i + 1), static_cast<char>(samplings[i]), 0};
  }
  return data;
}

// Reads from `bytes` as from a file, counting the reads.
read_at_function reader_over(const std::string& bytes, int& reads) {
  // Captures by reference, so `bytes` and `reads` must outlive the returned function; each test
  // keeps both alive across the call.
  return [&bytes, &reads](int64_t offset, unsigned char* out, std::size_t length) {
    ++reads;
    // Clamping the offset keeps `copy` from throwing on a start past the end. A read there returns
    // 0, as at the end of a file.
    const std::size_t from = std::min(static_cast<std::size_t>(offset), bytes.size());
    return bytes.copy(reinterpret_cast<char*>(out), length, from);
  };
}

const std::string start = "\xFF\xD8";
// The explicit length of 14 keeps the embedded NUL bytes that construction from a C string would
// stop at.
const std::string jfif = segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
// A quantisation segment holding one table: a precision/id byte followed by 64 entries.
const std::string tables = segment(0xDB, std::string(65, '\x01'));

TEST(luma_alone_says_the_same, only_for_frames_the_colour_decode_takes_as_the_grey_one_does) {
  // Each segment stays under the 65535-byte limit of a two-byte length. The frame therefore lies
  // past 120 KB yet is still reached within eight reads.
  const std::string exif = segment(0xE1, "Exif" + std::string(60000, 'x'));
  const std::string icc = segment(0xE2, "ICC_PROFILE" + std::string(60000, 'x'));
  // In "cut inside the frame", 15 bytes hold the start marker, the frame's four marker and length
  // bytes, and only 9 of its 15 content bytes.
  const struct {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"4:2:0", start + jfif + tables + segment(0xC0, frame({0x22, 0x11, 0x11})), true},
      {"4:2:2", start + jfif + segment(0xC0, frame({0x21, 0x11, 0x11})), true},
      {"4:4:4", start + segment(0xC0, frame({0x11, 0x11, 0x11})), true},
      {"4:1:1", start + segment(0xC0, frame({0x41, 0x11, 0x11})), true},
      {"chroma sampled finer than luma", start + segment(0xC0, frame({0x11, 0x22, 0x22})), true},
      {"one component", start + segment(0xC0, frame({0x11})), true},
      {"frame behind 120 KB of EXIF and profile",
       start + exif + icc + tables + segment(0xC0, frame({0x22, 0x11, 0x11})), true},
      {"extended", start + segment(0xC1, frame({0x22, 0x11, 0x11})), true},
      {"progressive", start + segment(0xC2, frame({0x22, 0x11, 0x11})), true},
      {"arithmetic", start + segment(0xC9, frame({0x22, 0x11, 0x11})), true},
      {"after tables, restart interval, comment",
       start + segment(0xC4, std::string(29, '\x01')) + segment(0xDD, std::string(2, '\0')) +
           segment(0xFE, "hello") + segment(0xC0, frame({0x22, 0x11, 0x11})),
       true},
      // The colour decode refuses these, and the grey one would not.
      {"fractional across", start + segment(0xC0, frame({0x31, 0x21, 0x11})), false},
      {"fractional down", start + segment(0xC0, frame({0x13, 0x12, 0x11})), false},
      // No greyscale conversion from four components.
      {"CMYK", start + segment(0xC0, frame({0x11, 0x11, 0x11, 0x11})), false},
      {"two components", start + segment(0xC0, frame({0x11, 0x11})), false},
      // Whatever the decoder refuses or warns about keeps the colour decode.
      {"sampling 0", start + segment(0xC0, frame({0x02, 0x11, 0x11})), false},
      {"sampling 5", start + segment(0xC0, frame({0x51, 0x11, 0x11})), false},
      {"12-bit samples", start + segment(0xC1, frame({0x22, 0x11, 0x11}, 12)), false},
      {"frame length off", start + segment(0xC0, frame({0x22, 0x11, 0x11}) + "x"), false},
      {"lossless", start + segment(0xC3, frame({0x22, 0x11, 0x11})), false},
      {"scan before the frame", start + segment(0xDA, "x") + segment(0xC0, frame({0x11})), false},
      {"fill byte", start + "\xFF" + segment(0xC0, frame({0x22, 0x11, 0x11})), false},
      {"stray byte", start + jfif + "x" + segment(0xC0, frame({0x22, 0x11, 0x11})), false},
      {"segment length 1",
       start + std::string("\xFF\xE0\x00\x01", 4) + segment(0xC0, frame({0x11})), false},
      {"cut inside the frame", (start + segment(0xC0, frame({0x22, 0x11, 0x11}))).substr(0, 15),
       false},
      {"cut before the frame", start + jfif, false},
      {"no start of image", jfif + segment(0xC0, frame({0x22, 0x11, 0x11})), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    int reads = 0;
    EXPECT_EQ(luma_alone_says_the_same(reader_over(c.bytes, reads)), c.expected) << c.name;
    // Eight calls covers the longest case here: the start marker plus one read or so per segment.
    EXPECT_LE(reads, 8) << c.name;  // segment by segment, never byte by byte
  }
}

// A hundred comment segments come before an otherwise acceptable frame. The false result together
// with at most 70 reads shows the walk stops before reaching the frame.
TEST(luma_alone_says_the_same, gives_up_after_many_segments) {
  std::string bytes = start;
  for (int i = 0; i < 100; ++i) {
    bytes += segment(0xFE, "note");
  }
  bytes += segment(0xC0, frame({0x22, 0x11, 0x11}));
  int reads = 0;
  EXPECT_FALSE(luma_alone_says_the_same(reader_over(bytes, reads)));
  EXPECT_LE(reads, 70);
}

}  // namespace
