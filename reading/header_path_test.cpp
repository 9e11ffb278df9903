#include "reading/header_path.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"
#include "reading/worker.h"
#include "timetaken/jpeg_header.h"

namespace {

// ---- EXIF blocks laid out by hand, for layouts that libexif does not write ----

constexpr uint16_t type_ascii = 2;
constexpr uint16_t type_long = 4;
constexpr uint16_t type_undefined = 7;
constexpr int no_directory = -1;

struct ifd_entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::string value;             // the value's bytes, for a pointer none
  int points_to = no_directory;  // for a directory pointer: the directory's index
};

struct tiff_layout {
  bool big_endian = false;
  std::vector<std::vector<ifd_entry>> directories;  // the first one is IFD0
  int next_of_first = no_directory;                 // IFD1, the thumbnail's directory
};

ifd_entry ascii(uint16_t tag, const std::string& text) {
  return {tag, type_ascii, static_cast<uint32_t>(text.size() + 1), text + std::string(1, '\0')};
}

ifd_entry pointer(uint16_t tag, int directory) {
  return {tag, type_long, 1, "", directory};
}

class tiff_writer {
 public:
  explicit tiff_writer(bool big_endian) : big_endian_(big_endian) {}

  void u16(std::string& out, uint32_t v) const {
    out += big_endian_ ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  }
  void u32(std::string& out, uint32_t v) const {
    if (big_endian_) {
      out += std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    } else {
      out += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    }
  }

 private:
  bool big_endian_;
};

// The TIFF block: header, the directories one after another, then the values too long for their
// entries.
std::string build_tiff(const tiff_layout& layout) {
  const tiff_writer w(layout.big_endian);
  std::vector<uint32_t> where;
  uint32_t at = 8;
  for (const auto& directory : layout.directories) {
    where.push_back(at);
    at += static_cast<uint32_t>(2 + 12 * directory.size() + 4);
  }
  std::string data;
  std::string out = layout.big_endian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  w.u32(out, 8);
  for (std::size_t d = 0; d < layout.directories.size(); ++d) {
    const auto& directory = layout.directories[d];
    w.u16(out, static_cast<uint32_t>(directory.size()));
    for (const ifd_entry& e : directory) {
      w.u16(out, e.tag);
      w.u16(out, e.type);
      w.u32(out, e.count);
      if (e.points_to != no_directory) {
        w.u32(out, where[e.points_to]);
      } else if (e.value.size() <= 4) {
        out += e.value + std::string(4 - e.value.size(), '\0');
      } else {
        w.u32(out, at + static_cast<uint32_t>(data.size()));
        data += e.value;
      }
    }
    w.u32(out, d == 0 && layout.next_of_first != no_directory ? where[layout.next_of_first] : 0);
  }
  return out + data;
}

std::string exif_jpeg(const tiff_layout& layout, const std::string& jpeg = plain_jpeg()) {
  return with_app1(jpeg, std::string("Exif\0\0", 6) + build_tiff(layout));
}

// What the header path says of `bytes`, and what the library says reading them without pixels.
struct two_readings {
  bool answered = false;
  photo_answer header;
  photo_answer library;
};

two_readings read_both(const temp_dir& folder, const std::string& bytes) {
  const std::string path = folder / "photo.jpg";
  write_file(path, bytes);
  two_readings r;
  r.answered = answer_from_header(path.c_str(), r.header);
  read_photo_answer(path.c_str(), FIF_LOAD_NOPIXELS, r.library);
  return r;
}

void expect_same_answer(const two_readings& r) {
  EXPECT_TRUE(r.library.loaded);
  EXPECT_EQ(r.header.time_taken_found, r.library.time_taken_found);
  EXPECT_STREQ(r.header.time_taken_text, r.library.time_taken_text);
  EXPECT_TRUE(r.header.messages.empty());
}

constexpr uint16_t tag_make = 0x010F;
constexpr uint16_t tag_date_time = 0x0132;
constexpr uint16_t tag_exif = 0x8769;
constexpr uint16_t tag_gps = 0x8825;
constexpr uint16_t tag_original = 0x9003;
constexpr uint16_t tag_digitized = 0x9004;
constexpr uint16_t tag_maker_note = 0x927C;

// A camera's usual layout: IFD0 with the make and DateTime, then the EXIF directory.
tiff_layout camera_layout(bool big_endian) {
  tiff_layout t;
  t.big_endian = big_endian;
  t.directories = {
      {ascii(tag_make, "Canon"), ascii(tag_date_time, "2020:05:06 07:08:09"), pointer(tag_exif, 1)},
      {ascii(tag_original, "2020:05:06 07:00:00"), ascii(tag_digitized, "2020:05:06 07:00:01")},
  };
  return t;
}

struct answered_case {
  const char* name;
  std::string bytes;
  const char* time_taken;  // what both must say; "" for none
};

TEST(header_path, answers_plain_layouts_exactly_as_the_library) {
  const std::string value = "2019:01:02 03:04:05";
  tiff_layout reversed = camera_layout(false);
  std::swap(reversed.directories[0][0], reversed.directories[0][2]);
  std::swap(reversed.directories[1][0], reversed.directories[1][1]);
  tiff_layout repeated = camera_layout(true);
  // The library files tags by name: of two DateTime entries the later one stands.
  repeated.directories[0].push_back(ascii(tag_date_time, "2021:01:01 00:00:00"));
  repeated.directories[0].insert(repeated.directories[0].begin(),
                                 ascii(tag_date_time, "2001:01:01 00:00:00"));
  tiff_layout odd_counts = camera_layout(false);
  // No terminating NUL; text after a NUL; a count longer than the text.
  odd_counts.directories[1][0] = {tag_original, type_ascii, 19, "2018:03:04 05:06:07"};
  odd_counts.directories[1][1] = {tag_digitized, type_ascii, 30,
                                  std::string("2017:03:04 05:06:07\0 2000:01:01", 30)};
  odd_counts.directories[0][1] = {tag_date_time, type_ascii, 4, "2016"};
  tiff_layout with_thumbnail = camera_layout(true);
  with_thumbnail.directories.push_back({{0x0103, 3, 1, std::string("\0\x06", 2)}});
  with_thumbnail.next_of_first = 2;
  tiff_layout maker_note = camera_layout(false);
  maker_note.directories[1].push_back(
      {tag_maker_note, type_undefined, 40, std::string(40, '\x11')});
  tiff_layout gps_after = camera_layout(false);
  gps_after.directories[0].push_back(pointer(tag_gps, 2));
  gps_after.directories.push_back({ascii(0x001D, "2019:09:09")});
  tiff_layout make_only;
  make_only.directories = {{ascii(tag_make, "Canon")}};
  tiff_layout no_exif_directory;
  no_exif_directory.directories = {{ascii(tag_date_time, "2015:06:07 08:09:10")}};

  const std::vector<answered_case> cases = {
      {"libexif's layout", with_exif(plain_jpeg(), {date_time(value), date_time_original(value)}),
       "2019-01-02 03:04:05"},
      {"little-endian", exif_jpeg(camera_layout(false)), "2020-05-06 07:00:00"},
      {"big-endian", exif_jpeg(camera_layout(true)), "2020-05-06 07:00:00"},
      {"entries out of order", exif_jpeg(reversed), "2020-05-06 07:00:00"},
      {"a repeated tag", exif_jpeg(repeated), "2020-05-06 07:00:00"},
      {"odd value counts", exif_jpeg(odd_counts), "2017-03-04 05:06:07"},
      {"a thumbnail directory", exif_jpeg(with_thumbnail), "2020-05-06 07:00:00"},
      {"a maker note", exif_jpeg(maker_note), "2020-05-06 07:00:00"},
      {"a GPS directory after the EXIF one", exif_jpeg(gps_after), "2020-05-06 07:00:00"},
      {"IFD0 alone", exif_jpeg(no_exif_directory), "2015-06-07 08:09:10"},
      {"no date at all", exif_jpeg(make_only), ""},
      {"a camera-sized photo", with_exif(noisy_jpeg(640, 480), {date_time_original(value)}),
       "2019-01-02 03:04:05"},
      {"a header past the first read",
       with_app1(exif_jpeg(camera_layout(false)), std::string(30000, 'x')), "2020-05-06 07:00:00"},
  };
  const temp_dir folder;
  for (const answered_case& c : cases) {
    SCOPED_TRACE(c.name);
    const two_readings r = read_both(folder, c.bytes);
    ASSERT_TRUE(r.answered);
    expect_same_answer(r);
    EXPECT_STREQ(r.header.time_taken_text, c.time_taken);
  }
}

struct declined_case {
  const char* name;
  std::string bytes;
};

// `bytes` with its first `from` replaced by `to`.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
  const std::size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

TEST(header_path, declines_what_the_library_could_read_otherwise) {
  const std::string photo = exif_jpeg(camera_layout(false));
  const std::string sof = "\xFF\xC0";
  tiff_layout gps_first = camera_layout(false);
  gps_first.directories[0].insert(gps_first.directories[0].begin(), pointer(tag_gps, 2));
  gps_first.directories.push_back({});
  tiff_layout numeric_date = camera_layout(false);
  numeric_date.directories[1][0] = {tag_original, type_long, 1, "\x01\x02\x03\x04"};
  tiff_layout self_pointer = camera_layout(false);
  self_pointer.directories[0][2].points_to = 0;

  const std::size_t frame = photo.find(sof);
  std::string twelve_bit = photo;
  twelve_bit[frame + 4] = 12;
  const std::string jfif2 = photo.substr(0, 2) +
                            std::string("\xFF\xE0\x00\x10JFIF\0\x02\x01\0\0\x01\0\x01\0\0", 18) +
                            photo.substr(2);
  const std::vector<declined_case> cases = {
      {"no EXIF block", plain_jpeg()},
      {"two EXIF blocks",
       with_app1(photo, std::string("Exif\0\0", 6) + build_tiff(camera_layout(true)))},
      {"progressive", with_exif(noisy_jpeg(64, 64, JPEG_PROGRESSIVE), {date_time("2019:01:01")})},
      {"cut short before the scan", photo.substr(0, photo.find("\xFF\xDA"))},
      {"bytes between blocks", patched(photo, sof, std::string("\x00\xFF\xC0", 3))},
      {"a 12-bit frame", twelve_bit},
      {"a JFIF block of version 2", jfif2},
      {"a GPS directory ahead of the EXIF one", exif_jpeg(gps_first)},
      {"a date that is no text", exif_jpeg(numeric_date)},
      {"an EXIF pointer to IFD0", exif_jpeg(self_pointer)},
      {"a bad TIFF header", with_app1(plain_jpeg(), std::string("Exif\0\0XX*\0\x08\0\0\0", 14))},
      {"not a JPEG", image_in_format(FIF_PNG)},
  };
  const temp_dir folder;
  for (const declined_case& c : cases) {
    SCOPED_TRACE(c.name);
    const two_readings r = read_both(folder, c.bytes);
    EXPECT_FALSE(r.answered);
  }
}

// The reason for the scan of the whole EXIF block: a Canon maker note is a directory to the
// library, and an EXIF pointer inside it files another directory's tags as EXIF tags, where they
// replace the real ones. Walking IFD0 and the EXIF directory alone would give the wrong date.
TEST(header_path, declines_an_exif_pointer_hidden_in_a_maker_note) {
  tiff_layout t = camera_layout(false);
  t.directories.push_back({ascii(tag_original, "1999:12:31 23:59:59")});  // directory 2
  // The maker note's bytes are a directory of one entry, pointing at directory 2: it follows IFD0
  // (3 entries, at 8) and the EXIF directory (3 entries with the maker note).
  const uint32_t target = 8 + (2 + 12 * 3 + 4) * 2;
  std::string note("\x01\x00", 2);
  note += std::string("\x69\x87\x04\x00\x01\x00\x00\x00", 8);
  note += std::string{char(target), char(target >> 8), char(target >> 16), char(target >> 24)};
  note += std::string(4, '\0');
  t.directories[1].push_back({tag_maker_note, type_undefined, 18, note});

  const temp_dir folder;
  const two_readings r = read_both(folder, exif_jpeg(t));
  EXPECT_FALSE(r.answered);
  EXPECT_STREQ(r.library.time_taken_text, "1999-12-31 23:59:59");
}

TEST(header_path, reads_no_byte_past_what_it_was_given) {
  // Every prefix of a photo, with exactly that many bytes held: it asks for more or declines.
  const std::string photo = exif_jpeg(camera_layout(true), noisy_jpeg(32, 32));
  std::size_t needed = 0;
  for (std::size_t n = 0; n < photo.size(); ++n) {
    std::vector<unsigned char> bytes(photo.begin(), photo.begin() + static_cast<long>(n));
    const header_verdict verdict = read_jpeg_header(bytes.data(), n, needed);
    if (verdict == header_verdict::needs_more) {
      EXPECT_GT(needed, n);
    } else {
      EXPECT_EQ(verdict, header_verdict::answered) << n;
      break;
    }
  }
}

}  // namespace
