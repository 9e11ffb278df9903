#include "timetaken/jpeg_header.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "timetaken/time_taken.h"

// What the image library does with a JPEG it loads without pixels: the JPEG decoder reads every
// marker up to the first scan and prepares the scan, and when that scan is the only one (a baseline
// photo, all components interleaved) reads no further; then the library walks each EXIF block it
// saw. Whatever the decoder could warn about or refuse, and whatever EXIF layout the library could
// walk otherwise than plainly, makes this reader unsure, so that the library itself answers.

namespace {

constexpr unsigned char marker_sof0 = 0xC0;  // baseline
constexpr unsigned char marker_sof1 = 0xC1;  // extended sequential, Huffman-coded
constexpr unsigned char marker_sof2 = 0xC2;  // progressive, Huffman-coded
constexpr unsigned char marker_dht = 0xC4;
constexpr unsigned char marker_sof9 = 0xC9;   // extended sequential, arithmetic-coded
constexpr unsigned char marker_sof10 = 0xCA;  // progressive, arithmetic-coded
constexpr unsigned char marker_dac = 0xCC;
constexpr unsigned char marker_soi = 0xD8;
constexpr unsigned char marker_sos = 0xDA;
constexpr unsigned char marker_dqt = 0xDB;
constexpr unsigned char marker_dri = 0xDD;
constexpr unsigned char marker_app0 = 0xE0;
constexpr unsigned char marker_app1 = 0xE1;
constexpr unsigned char marker_app14 = 0xEE;
constexpr unsigned char marker_app15 = 0xEF;
constexpr unsigned char marker_com = 0xFE;

constexpr std::size_t table_slots = 4;
constexpr unsigned largest_dimension = 65500;  // the decoder refuses larger images
constexpr unsigned largest_sampling = 4;
constexpr unsigned most_blocks_per_unit = 10;  // per interleaved unit, as the decoder allows
// Past this many segments before the frame header, the colour decode is kept rather than reading
// on: a camera writes a handful.
constexpr int most_segments_before_frame = 64;

unsigned big16(const unsigned char* p) {
  return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// A table as its block holds it, which stays in the bytes being read.
struct huffman_table {
  const unsigned char* counts = nullptr;  // counts[n - 1]: how many codes are n bits long
  const unsigned char* symbols = nullptr;
  unsigned symbol_count = 0;
};

struct component {
  unsigned id;
  unsigned horizontal;
  unsigned vertical;
  unsigned quantisation;
};

struct frame_state {
  bool seen_frame = false;
  unsigned component_count = 0;
  std::array<component, 3> components{};
  std::array<bool, table_slots> quantisation_defined{};
  std::array<huffman_table, table_slots> dc{};
  std::array<huffman_table, table_slots> ac{};
  bool jfif = false;
  bool adobe = false;
  unsigned adobe_transform = 0;
  const unsigned char* exif = nullptr;  // the EXIF block's TIFF bytes
  std::size_t exif_length = 0;
  unsigned exif_blocks = 0;
};

bool starts_with(const unsigned char* data, std::size_t length, const char* text,
                 std::size_t text_length) {
  return length >= text_length && std::memcmp(data, text, text_length) == 0;
}

// An application block or comment. The library reads JFIF, JFXX, EXIF, XMP, IPTC and ICC blocks
// and warns about a JFIF block of another major version and about a JFXX block.
bool read_application_block(unsigned char marker, const unsigned char* data, std::size_t length,
                            frame_state& state) {
  if (marker == marker_app0) {
    // The library compares the first five bytes whatever the block's length.
    if (length < 5 || starts_with(data, length, "JFXX\0", 5)) {
      return false;
    }
    if (length >= 14 && starts_with(data, length, "JFIF\0", 5)) {
      state.jfif = true;
      return data[5] == 1;
    }
  } else if (marker == marker_app1) {
    // The library compares the first six bytes whatever the block's length.
    if (length < 6) {
      return false;
    }
    if (starts_with(data, length, "Exif\0\0", 6)) {
      ++state.exif_blocks;
      state.exif = data + 6;
      state.exif_length = length - 6;
    }
  } else if (marker == marker_app14 && length >= 12 && starts_with(data, length, "Adobe", 5)) {
    state.adobe = true;
    state.adobe_transform = data[11];
  }
  return true;
}

bool read_quantisation_tables(const unsigned char* data, std::size_t length, frame_state& state) {
  std::size_t p = 0;
  while (p < length) {
    const unsigned precision = data[p] >> 4;
    const unsigned slot = data[p] & 0x0F;
    ++p;
    const std::size_t size = precision == 0 ? 64 : 128;
    if (slot >= table_slots || precision > 1 || length - p < size) {
      return false;
    }
    state.quantisation_defined[slot] = true;
    p += size;
  }
  return true;
}

bool read_huffman_tables(const unsigned char* data, std::size_t length, frame_state& state) {
  std::size_t p = 0;
  while (length - p > 16) {
    const unsigned index = data[p];
    huffman_table table;
    table.counts = data + p + 1;
    for (std::size_t n = 0; n < 16; ++n) {
      table.symbol_count += table.counts[n];
    }
    p += 17;
    if (table.symbol_count > 256 || table.symbol_count > length - p) {
      return false;
    }
    table.symbols = data + p;
    p += table.symbol_count;
    if (index < table_slots) {
      state.dc[index] = table;
    } else if (index >= 0x10 && index < 0x10 + table_slots) {
      state.ac[index - 0x10] = table;
    } else {
      return false;
    }
  }
  return p == length;
}

// Whether the decoder accepts the table for a scan: its codes must fit their lengths, and a DC
// table's symbols must be bit counts the decoder can take.
bool usable(const huffman_table& table, bool is_dc) {
  if (table.counts == nullptr) {
    return false;
  }
  // Canonical code assignment, checked length by length up to the longest code used (before the
  // shortest, the code stays 0 and passes).
  unsigned long code = 0;
  unsigned remaining = table.symbol_count;
  for (unsigned bits = 1; bits <= 16 && remaining > 0; ++bits) {
    const unsigned count = table.counts[bits - 1];
    code += count;
    remaining -= count;
    if (code >= (1ul << bits)) {
      return false;
    }
    code <<= 1;
  }
  if (is_dc) {
    for (unsigned i = 0; i < table.symbol_count; ++i) {
      if (table.symbols[i] > 15) {
        return false;
      }
    }
  }
  return true;
}

bool read_frame(const unsigned char* data, std::size_t length, frame_state& state) {
  if (state.seen_frame || length < 6) {
    return false;
  }
  const unsigned height = big16(data + 1);
  const unsigned width = big16(data + 3);
  const unsigned count = data[5];
  if (data[0] != 8 || height == 0 || width == 0 || height > largest_dimension ||
      width > largest_dimension || (count != 1 && count != 3) || length != 6 + 3 * count) {
    return false;
  }
  unsigned widest = 1;
  unsigned tallest = 1;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* c = data + 6 + 3 * std::size_t{i};
    component& part = state.components[i];
    part =
        component{c[0], static_cast<unsigned>(c[1] >> 4), static_cast<unsigned>(c[1] & 0x0F), c[2]};
    if (part.horizontal < 1 || part.horizontal > largest_sampling || part.vertical < 1 ||
        part.vertical > largest_sampling || part.quantisation >= table_slots) {
      return false;
    }
    for (unsigned j = 0; j < i; ++j) {
      if (state.components[j].id == part.id) {
        return false;
      }
    }
    widest = part.horizontal > widest ? part.horizontal : widest;
    tallest = part.vertical > tallest ? part.vertical : tallest;
  }
  // The decoder's simple upsampling takes whole ratios only.
  for (unsigned i = 0; i < count; ++i) {
    if (widest % state.components[i].horizontal != 0 ||
        tallest % state.components[i].vertical != 0) {
      return false;
    }
  }
  state.component_count = count;
  state.seen_frame = true;
  return true;
}

// The first scan: it must hold every component, in the frame's order, as one sequential scan, so
// that the decoder stops right after it, and use tables that were defined and are sound.
bool read_scan(const unsigned char* data, std::size_t length, const frame_state& state) {
  if (!state.seen_frame || length < 1) {
    return false;
  }
  const unsigned count = data[0];
  if (count != state.component_count || length != 4 + 2 * std::size_t{count}) {
    return false;
  }
  unsigned blocks = 0;
  for (unsigned i = 0; i < count; ++i) {
    const component& part = state.components[i];
    const unsigned dc = data[2 + 2 * i] >> 4;
    const unsigned ac = data[2 + 2 * i] & 0x0F;
    if (data[1 + 2 * i] != part.id || dc >= table_slots || ac >= table_slots ||
        !usable(state.dc[dc], true) || !usable(state.ac[ac], false) ||
        !state.quantisation_defined[part.quantisation]) {
      return false;
    }
    blocks += part.horizontal * part.vertical;
  }
  if (count > 1 && blocks > most_blocks_per_unit) {
    return false;
  }
  const unsigned char* progression = data + 1 + 2 * std::size_t{count};
  if (progression[0] != 0 || progression[1] != 63 || progression[2] != 0) {
    return false;
  }
  // Three components with no JFIF block and an Adobe block of an unknown colour transform draw
  // a warning.
  return !(count == 3 && !state.jfif && state.adobe && state.adobe_transform > 1);
}

// ---- The EXIF block, walked as the library walks it ----

constexpr unsigned tag_date_time = 0x0132;
constexpr unsigned tag_date_time_original = 0x9003;
constexpr unsigned tag_date_time_digitized = 0x9004;
constexpr unsigned tag_exif_ifd = 0x8769;
constexpr unsigned tag_gps_ifd = 0x8825;
constexpr unsigned tag_interoperability_ifd = 0xA005;
constexpr unsigned tag_maker_note = 0x927C;
constexpr unsigned type_ascii = 2;
constexpr unsigned last_type = 12;  // the library stops reading a directory at a later type
constexpr std::size_t longest_rendered_value = 511;

// Bytes per value of each EXIF type; the library counts type 0 as valid and zero bytes wide.
constexpr std::array<unsigned, last_type + 1> type_width = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

struct tiff_block {
  const unsigned char* bytes;
  std::size_t length;
  bool big_endian;

  unsigned u16(std::size_t at) const {
    const unsigned char* p = bytes + at;
    return big_endian ? (static_cast<unsigned>(p[0]) << 8) | p[1]
                      : (static_cast<unsigned>(p[1]) << 8) | p[0];
  }
  uint32_t u32(std::size_t at) const {
    const unsigned char* p = bytes + at;
    return big_endian
               ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
               : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
};

// The values of the three date-time tags one directory leaves in its metadata model: the library
// stores tags by name, so the last of a name wins.
struct date_slots {
  std::array<const unsigned char*, 3> value{};
  std::array<std::size_t, 3> length{};
};

int date_slot(unsigned tag) {
  switch (tag) {
    case tag_date_time:
      return 0;
    case tag_date_time_original:
      return 1;
    case tag_date_time_digitized:
      return 2;
    default:
      return -1;
  }
}

constexpr std::array<const char*, 3> date_names = {"DateTime", "DateTimeOriginal",
                                                   "DateTimeDigitized"};

enum class walk { sure, unsure };

// Where the first directory points to the EXIF directory.
struct exif_pointer {
  std::size_t entry = SIZE_MAX;  // the pointer's entry, SIZE_MAX for none
  bool followed = false;         // whether the library follows it
  uint32_t target = 0;
};

// Walks the directory at `offset` entry by entry as the library does, filling `slots`. In the
// first directory, `pointer` receives its EXIF pointer, and any other directory pointer ahead of
// it makes the walk unsure: the library would visit that directory first, and could reach the
// EXIF directory from there under another model.
walk walk_directory(const tiff_block& tiff, uint32_t offset, date_slots& slots,
                    exif_pointer* pointer) {
  // The library skips a directory that does not fit, or reads past the block for its last entry.
  if (offset > tiff.length || tiff.length - offset < 2) {
    return walk::unsure;
  }
  const unsigned entries = tiff.u16(offset);
  if ((tiff.length - offset - 2) / 12 < entries) {
    return walk::unsure;
  }
  bool other_pointer_seen = false;
  for (unsigned e = 0; e < entries; ++e) {
    const std::size_t entry = offset + 2 + 12 * std::size_t{e};
    const unsigned tag = tiff.u16(entry);
    const unsigned type = tiff.u16(entry + 2);
    if (type > last_type) {
      break;  // the library stops reading this directory here
    }
    const uint32_t count = tiff.u32(entry + 4);
    const unsigned width = type_width[type];
    if (width != 0 && count > UINT32_MAX / width) {
      continue;
    }
    const uint32_t size = count * width;
    std::size_t value = entry + 8;
    if (size > 4) {
      const uint32_t at = tiff.u32(entry + 8);
      if (at > tiff.length || size > tiff.length - at) {
        if (date_slot(tag) >= 0) {
          return walk::unsure;  // the library drops it; keep the answer to the plain cases
        }
        continue;
      }
      value = at;
    }
    if (tag == tag_exif_ifd) {
      if (pointer == nullptr || other_pointer_seen || pointer->entry != SIZE_MAX) {
        return walk::unsure;
      }
      pointer->entry = entry;
      pointer->target = tiff.u32(value);
      pointer->followed = pointer->target < tiff.length;
      continue;
    }
    if (tag == tag_gps_ifd || tag == tag_interoperability_ifd || tag == tag_maker_note) {
      other_pointer_seen = true;
      continue;
    }
    const int slot = date_slot(tag);
    if (slot >= 0) {
      if (type != type_ascii) {
        return walk::unsure;
      }
      slots.value[slot] = tiff.bytes + value;
      slots.length[slot] = size;
    }
  }
  return walk::sure;
}

// Whether the block holds a directory entry for the EXIF pointer anywhere but at `known` (an
// offset, or SIZE_MAX for none). The library follows that pointer wherever it meets it, maker
// notes and GPS directories included, and files what it finds there as EXIF tags; rather than
// walk every maker note as the library does, any other place such an entry could be read from
// makes the walk unsure. An entry is two bytes of tag and two of a type the library accepts.
bool exif_pointer_elsewhere(const tiff_block& tiff, std::size_t known) {
  if (tiff.length < 4) {
    return false;
  }
  const unsigned char first = tiff.big_endian ? 0x87 : 0x69;
  const unsigned char second = tiff.big_endian ? 0x69 : 0x87;
  const unsigned char* start = tiff.bytes;
  const unsigned char* last = tiff.bytes + tiff.length - 4;
  for (const unsigned char* p = start; p <= last;) {
    const void* hit = std::memchr(p, first, static_cast<std::size_t>(last - p) + 1);
    if (hit == nullptr) {
      return false;
    }
    p = static_cast<const unsigned char*>(hit);
    const std::size_t at = static_cast<std::size_t>(p - start);
    if (p[1] == second && tiff.u16(at + 2) <= last_type && at != known) {
      return true;
    }
    ++p;
  }
  return false;
}

// Walks the EXIF block and offers its date-time values; unsure when the library could read it
// otherwise.
bool read_exif(const unsigned char* bytes, std::size_t length) {
  if (length < 8) {
    return false;
  }
  tiff_block tiff{bytes, length, false};
  if (std::memcmp(bytes, "MM\0*", 4) == 0) {
    tiff.big_endian = true;
  } else if (std::memcmp(bytes, "II*\0", 4) != 0) {
    return false;
  }
  const uint32_t first = tiff.u32(4);
  date_slots main_slots;
  date_slots exif_slots;
  exif_pointer pointer;
  if (walk_directory(tiff, first, main_slots, &pointer) != walk::sure ||
      exif_pointer_elsewhere(tiff, pointer.entry)) {
    return false;
  }
  if (pointer.followed) {
    // The library marks the first directory visited, and would skip it as the EXIF directory.
    if (pointer.target == first ||
        walk_directory(tiff, pointer.target, exif_slots, nullptr) != walk::sure) {
      return false;
    }
  }
  for (const date_slots* slots : {&main_slots, &exif_slots}) {
    for (std::size_t i = 0; i < date_names.size(); ++i) {
      if (slots->value[i] == nullptr) {
        continue;
      }
      // The library's text of an ASCII tag: at most 511 bytes, up to the first NUL.
      char text[longest_rendered_value + 1];
      const std::size_t n =
          slots->length[i] < longest_rendered_value ? slots->length[i] : longest_rendered_value;
      std::memcpy(text, slots->value[i], n);
      text[n] = '\0';
      if (is_time_taken_tag(date_names[i], text)) {
        offer_time_taken(text);
      }
    }
  }
  return true;
}

}  // namespace

header_verdict read_jpeg_header(const unsigned char* bytes, std::size_t length,
                                std::size_t& needed) {
  if (length < 2) {
    needed = 2;
    return header_verdict::needs_more;
  }
  if (bytes[0] != 0xFF || bytes[1] != marker_soi) {
    return header_verdict::unsure;
  }
  frame_state state;
  std::size_t p = 2;
  for (;;) {
    // A marker: any number of fill bytes 0xFF, then its code. Anything else between blocks draws
    // the decoder's "extraneous bytes" warning.
    if (p >= length) {
      needed = p + 1;
      return header_verdict::needs_more;
    }
    if (bytes[p] != 0xFF) {
      return header_verdict::unsure;
    }
    while (p < length && bytes[p] == 0xFF) {
      ++p;
    }
    if (p + 3 > length) {
      needed = p + 3;
      return header_verdict::needs_more;
    }
    const unsigned char marker = bytes[p];
    const std::size_t block_length = big16(bytes + p + 1);
    if (block_length < 2) {
      return header_verdict::unsure;
    }
    const std::size_t end = p + 1 + block_length;
    if (end > length) {
      needed = end;
      return header_verdict::needs_more;
    }
    const unsigned char* data = bytes + p + 3;
    const std::size_t data_length = block_length - 2;
    p = end;
    bool sound = false;
    if ((marker >= marker_app0 && marker <= marker_app15) || marker == marker_com) {
      sound = read_application_block(marker, data, data_length, state);
    } else if (marker == marker_dqt) {
      sound = read_quantisation_tables(data, data_length, state);
    } else if (marker == marker_dht) {
      sound = read_huffman_tables(data, data_length, state);
    } else if (marker == marker_dri) {
      sound = data_length == 2;
    } else if (marker == marker_sof0 || marker == marker_sof1) {
      sound = read_frame(data, data_length, state);
    } else if (marker == marker_sos) {
      // The decoder is done with the header; the EXIF block decides now.
      if (!read_scan(data, data_length, state) || state.exif_blocks != 1) {
        return header_verdict::unsure;
      }
      return read_exif(state.exif, state.exif_length) ? header_verdict::answered
                                                      : header_verdict::unsure;
    }
    if (!sound) {
      return header_verdict::unsure;
    }
  }
}

bool luma_alone_says_the_same(const read_at_function& read_at) {
  unsigned char bytes[4];
  if (read_at(0, bytes, 2) != 2 || bytes[0] != 0xFF || bytes[1] != marker_soi) {
    return false;
  }
  std::int64_t offset = 2;
  for (int i = 0; i < most_segments_before_frame; ++i) {
    if (read_at(offset, bytes, 4) != 4 || bytes[0] != 0xFF) {
      return false;
    }
    const unsigned char marker = bytes[1];
    const std::size_t length = big16(bytes + 2);
    if (length < 2) {
      return false;
    }
    if (marker == marker_sof0 || marker == marker_sof1 || marker == marker_sof2 ||
        marker == marker_sof9 || marker == marker_sof10) {
      unsigned char data[6 + 3 * 255];
      const std::size_t data_length = length - 2;
      // The frame the header path accepts: 8-bit, one or three components, sampling factors
      // that divide the largest.
      frame_state state;
      return data_length <= sizeof data && read_at(offset + 4, data, data_length) == data_length &&
             read_frame(data, data_length, state);
    }
    const bool skipped = (marker >= marker_app0 && marker <= marker_app15) ||
                         marker == marker_com || marker == marker_dqt || marker == marker_dht ||
                         marker == marker_dri || marker == marker_dac;
    if (!skipped) {
      return false;
    }
    offset += 2 + static_cast<std::int64_t>(length);
  }
  return false;
}
