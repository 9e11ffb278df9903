#pragma once

#include <string>
#include <string_view>

/// Whether `c` is a control character: 0x00 to 0x1F, or 0x7F.
inline bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

/// `text` with every control character shown as "?", as `ls -q` shows names: a file name or a tag
/// value can then neither forge a line of the report nor reach the terminal as an escape
/// sequence. Other bytes, those of UTF-8 names included, stay as they are.
inline std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (is_control(c)) {
      c = '?';
    }
  }
  return shown;
}
