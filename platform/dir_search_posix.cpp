#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

bool look_up_entry_posix(int folder_fd, const char* name, bool follow, unsigned mask,
                         struct statx& out) {
  return statx(folder_fd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, mask, &out) == 0;
}

bool (*look_up_entry)(int, const char*, bool, unsigned, struct statx&) = look_up_entry_posix;

namespace {

struct open_search {
  bool open = false;
  int folder_fd = -1;              // entries are looked up relative to it, so a later chdir
                                   // cannot change what a search yields
  std::vector<std::string> names;  // the matches, sorted
  std::size_t next = 0;
};

// Handles are indices into this table plus one, so no open search is ever 0 or -1.
std::vector<open_search> searches;

unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the character that starts `text`: a UTF-8 sequence counts as one character for
// "?", so names in other scripts match the way they look.
std::size_t char_length(std::string_view text) {
  std::size_t n = 1;
  while (n < text.size() && is_continuation(static_cast<unsigned char>(text[n]))) {
    ++n;
  }
  return n;
}

bool folded_less(const std::string& a, const std::string& b) {
  auto cmp = [](char x, char y) {
    return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), cmp)) {
    return true;
  }
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), cmp)) {
    return false;
  }
  return a < b;  // names equal but for case still come in one fixed order
}

int64_t seconds(const struct statx_timestamp& t) {
  return t.tv_sec;
}

// Fills `entry` for `name` in the folder; false when the entry vanished or cannot be looked at.
bool describe(int folder_fd, const std::string& name, dir_entry& entry) {
  struct statx sx {};
  const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (!look_up_entry(folder_fd, name.c_str(), true, mask, sx) &&
      !look_up_entry(folder_fd, name.c_str(), false, mask, sx)) {
    return false;  // a dangling link is still listed, with its own times
  }
  entry.is_folder = S_ISDIR(sx.stx_mode);
  entry.read_only = (sx.stx_mode & S_IWUSR) == 0;
  entry.creation_time = (sx.stx_mask & STATX_BTIME) != 0 ? seconds(sx.stx_btime) : 0;
  entry.access_time = seconds(sx.stx_atime);
  entry.write_time = seconds(sx.stx_mtime);
  entry.size = sx.stx_size;
  entry.name = name;
  return true;
}

open_search* find(int32_t handle) {
  if (handle <= 0 || static_cast<std::size_t>(handle) > searches.size()) {
    return nullptr;
  }
  open_search& s = searches[handle - 1];
  return s.open ? &s : nullptr;
}

// Yields the search's next match that can still be described; false at the end.
bool advance(open_search& s, dir_entry& entry) {
  while (s.next < s.names.size()) {
    if (describe(s.folder_fd, s.names[s.next++], entry)) {
      return true;
    }
  }
  return false;
}

// Calls `visit` with each entry of the folder open as `folder_fd` until it returns false. O_PATH
// descriptors cannot be read, so the listing goes through one opened for reading.
template <typename Visit>
void for_each_entry(int folder_fd, Visit visit) {
  const int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0) {
      close(fd);
    }
    return;
  }
  while (const struct dirent* d = readdir(dir)) {
    if (!visit(*d)) {
      break;
    }
  }
  closedir(dir);
}

std::vector<std::string> list_matches(int folder_fd, std::string_view name_pattern) {
  std::vector<std::string> names;
  for_each_entry(folder_fd, [&](const struct dirent& d) {
    if (wildcard_match(name_pattern, d.d_name)) {
      names.emplace_back(d.d_name);
    }
    return true;
  });
  std::sort(names.begin(), names.end(), folded_less);
  return names;
}

// The name under which the folder stores the entry that `name` finds. On a case-insensitive file
// system (a camera card's vfat or exFAT) "img_0001.jpg" finds IMG_0001.JPG, and a name is shown
// as the folder stores it, as a wildcard match shows it.
std::string stored_name(int folder_fd, const std::string& name) {
  struct statx own {};
  if (!look_up_entry(folder_fd, name.c_str(), false, STATX_INO, own)) {
    return name;
  }
  std::string stored = name;
  for_each_entry(folder_fd, [&](const struct dirent& d) {
    if (name == d.d_name) {
      stored = name;
      return false;
    }
    if (d.d_ino == own.stx_ino && wildcard_match(name, d.d_name)) {
      stored = d.d_name;
    }
    return true;
  });
  return stored;
}

int32_t store(open_search s) {
  for (std::size_t i = 0; i < searches.size(); ++i) {
    if (!searches[i].open) {
      searches[i] = std::move(s);
      return static_cast<int32_t>(i + 1);
    }
  }
  searches.push_back(std::move(s));
  return static_cast<int32_t>(searches.size());
}

// Opens the folder part of `path` (up to its last "/", else the current folder) into `s`, leaving
// the last component in `name`. False, with nothing open, for an empty name or a folder that
// cannot be opened.
bool open_folder_of(std::string_view path, open_search& s, std::string_view& name) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string_view::npos ? "." : std::string(path.substr(0, slash + 1));
  name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    return false;
  }
  s.folder_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  s.open = s.folder_fd >= 0;
  return s.open;
}

// Stores `s` with its first entry in `entry`; -1, closing its folder, when it has none.
int32_t store_if_found(open_search s, dir_entry& entry) {
  if (!advance(s, entry)) {
    close(s.folder_fd);
    return -1;
  }
  return store(std::move(s));
}

}  // namespace

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") {
    pattern = "*";
  }
  // Greedy matching with one backtrack point: linear in practice, never recursive.
  std::size_t p = 0, n = 0, star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += char_length(name.substr(n));
    } else if (p < pattern.size() && fold(static_cast<unsigned char>(pattern[p])) ==
                                         fold(static_cast<unsigned char>(name[n]))) {
      ++p;
      ++n;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

int32_t dir_search_first(const char* pattern, dir_entry& entry) {
  open_search s;
  std::string_view name_pattern;
  if (!open_folder_of(pattern, s, name_pattern)) {
    return -1;
  }
  if (!has_wildcards(name_pattern)) {
    // A plain name that exists is found at once, even in a folder that may be entered but not
    // listed; otherwise the listing finds it in another letter case.
    s.names.push_back(stored_name(s.folder_fd, std::string(name_pattern)));
    if (advance(s, entry)) {
      return store(std::move(s));
    }
    s.names.clear();
    s.next = 0;
  }
  s.names = list_matches(s.folder_fd, name_pattern);
  return store_if_found(std::move(s), entry);
}

int32_t dir_search_exact(const char* path, dir_entry& entry) {
  open_search s;
  std::string_view name;
  if (!open_folder_of(path, s, name)) {
    return -1;
  }
  s.names.emplace_back(name);
  return store_if_found(std::move(s), entry);
}

bool dir_search_next(int32_t handle, dir_entry& entry) {
  open_search* s = find(handle);
  return s != nullptr && advance(*s, entry);
}

bool dir_search_close(int32_t handle) {
  open_search* s = find(handle);
  if (s == nullptr) {
    return false;
  }
  close(s->folder_fd);
  *s = open_search{};
  return true;
}
