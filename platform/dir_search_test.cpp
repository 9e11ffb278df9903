/*
 * Tests wildcard matching and the handle-based directory search on real temporary folders.
 * names_of walks a search to its end and closes it. A case-folding lookup swapped into
 * look_up_entry mimics a camera card's file system.
 */
#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

struct match_case {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(wildcard_match, follows_the_table) {
  const match_case cases[] = {
      {"*.jpg", "a.jpg", true},
      {"*.jpg", "IMG_0001.JPG", true},  // letters regardless of case
      {"*.JPG", "img.jpg", true},
      {"*.jpg", "a.jpeg", false},
      {"*.jp*", "a.jpeg", true},
      {"*", ".", true},  // "*" also takes names that begin with "."
      {"*", "..", true},
      {"*.jpg", ".hidden.jpg", true},
      {"*.*", "README", true},  // every name
      {"*.*", ".", true},
      {"?.jpg", "a.jpg", true},
      {"?.jpg", "ab.jpg", false},
      {"?.jpg", ".jpg", false},
      {"caf?.jpg", "caf\xC3\xA9.jpg", true},  // one character, however many bytes
      {"[ab].jpg", "a.jpg", false},           // "[" is literal
      {"[ab].jpg", "[ab].jpg", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"x", "X", true},
      {"é", "É", false},  // only ASCII letters fold
      {"", "", true},
      {"**", "", true},
  };
  for (const match_case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

// Collects every name a search yields. It also checks that the handle closes once and is refused a
// second time.
std::vector<std::string> names_of(const std::string& pattern) {
  std::vector<std::string> names;
  dir_entry entry;
  const int32_t search = dir_search_first(pattern.c_str(), entry);
  if (search == -1) {
    return names;
  }
  EXPECT_GT(search, 0);
  do {
    names.emplace_back(entry.name);
  } while (dir_search_next(search, entry));
  EXPECT_TRUE(dir_search_close(search));
  EXPECT_FALSE(dir_search_close(search));
  return names;
}

TEST(dir_search, yields_matches_sorted_by_folded_name_with_dot_entries) {
  temp_dir dir;
  for (const char* name : {"b.jpg", "C.JPG", "a.jpg", "B.jpg", "_x.jpg", "z.txt"}) {
    write_file(dir / name, "");
  }
  mkdir((dir / "sub.jpg").c_str(), 0755);
  // Folded order trace: '_' (0x5F) sorts before 'a' (0x61). "B.jpg" and "b.jpg" fold equal, so
  // their bytes decide and 'B' (0x42) comes first. The folder "sub.jpg" is listed like a file.
  EXPECT_EQ(names_of(dir / "*.jpg"),
            (std::vector<std::string>{"_x.jpg", "a.jpg", "B.jpg", "b.jpg", "C.JPG", "sub.jpg"}));
  EXPECT_EQ(names_of(dir / "*").front(), ".");
  EXPECT_EQ(names_of(dir / "*")[1], "..");
  // The count is six files, "sub.jpg", ".", and "..", which is nine.
  EXPECT_EQ(names_of(dir / "*").size(), 9u);
}

TEST(dir_search, plain_name_yields_that_entry_once) {
  temp_dir dir;
  write_file(dir / "one.jpg", "x");
  EXPECT_EQ(names_of(dir / "one.jpg"), std::vector<std::string>{"one.jpg"});
  // On a case-sensitive file system, the lookup for "ONE.JPG" fails, so the search falls back to
  // listing. There "ONE.JPG" matches "one.jpg" case-insensitively and is shown as stored.
  EXPECT_EQ(names_of(dir / "ONE.JPG"), std::vector<std::string>{"one.jpg"});  // stored case
  // A bare folder path splits into its parent and its own name, so the folder itself is the one
  // match.
  EXPECT_EQ(names_of(dir.path()),
            std::vector<std::string>{dir.path().substr(dir.path().rfind('/') + 1)});
}

TEST(dir_search, reports_kind_times_and_size) {
  temp_dir dir;
  write_file(dir / "f", "12345");
  set_times(dir / "f", 1000000000, 1200000000);
  chmod((dir / "f").c_str(), 0444);
  mkdir((dir / "d").c_str(), 0755);
  dir_entry entry;
  int32_t search = dir_search_first((dir / "f").c_str(), entry);
  ASSERT_NE(search, -1);
  EXPECT_FALSE(entry.is_folder);
  EXPECT_TRUE(entry.read_only);
  EXPECT_EQ(entry.access_time, 1000000000);
  EXPECT_EQ(entry.write_time, 1200000000);
  EXPECT_EQ(entry.size, 5u);
  dir_search_close(search);
  search = dir_search_first((dir / "d").c_str(), entry);
  ASSERT_NE(search, -1);
  EXPECT_TRUE(entry.is_folder);
  EXPECT_FALSE(entry.read_only);
  dir_search_close(search);
}

TEST(dir_search, nothing_found_gives_minus_one_and_leaves_entry) {
  temp_dir dir;
  dir_entry entry;
  entry.size = 77;
  // The four patterns fail for different reasons: an empty folder ("." and ".." don't match
  // "*.jpg"), a folder that cannot be opened, and, twice, an empty last component.
  for (const std::string& pattern :
       {dir / "*.jpg", dir / "missing/*.jpg", dir.path() + "/", std::string("")}) {
    EXPECT_EQ(dir_search_first(pattern.c_str(), entry), -1) << pattern;
  }
  EXPECT_EQ(entry.size, 77u);
  EXPECT_FALSE(dir_search_next(-1, entry));
  EXPECT_FALSE(dir_search_close(-1));
  EXPECT_FALSE(dir_search_close(0));
}

TEST(dir_search, searches_stay_independent_and_handles_are_reused) {
  temp_dir dir;
  write_file(dir / "a", "");
  write_file(dir / "b", "");
  dir_entry first, second;
  const int32_t s1 = dir_search_first((dir / "*").c_str(), first);
  const int32_t s2 = dir_search_first((dir / "b").c_str(), second);
  ASSERT_GT(s1, 0);
  ASSERT_GT(s2, 0);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(second.name, "b");
  EXPECT_TRUE(dir_search_close(s2));
  EXPECT_TRUE(dir_search_next(s1, first));
  EXPECT_EQ(first.name, "..");
  const int32_t s3 = dir_search_first((dir / "a").c_str(), second);
  // Closing s2 freed its slot, and store reuses the first free slot.
  EXPECT_EQ(s3, s2);
  dir_search_close(s1);
  dir_search_close(s3);
}

TEST(dir_search_first, lists_a_dangling_link_with_its_own_times) {
  temp_dir dir;
  ASSERT_EQ(symlink("missing.jpg", (dir / "dangling.jpg").c_str()), 0);
  const struct timespec times[2] = {{1300000000, 0}, {1310000000, 0}};
  // AT_SYMLINK_NOFOLLOW sets the link's own times, which the search reports once following the
  // link fails.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "dangling.jpg").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  for (const char* pattern : {"*.jpg", "dangling.jpg"}) {
    dir_entry entry;
    const int32_t search = dir_search_first((dir / pattern).c_str(), entry);
    ASSERT_GT(search, 0) << pattern;
    EXPECT_EQ(entry.name, "dangling.jpg");
    EXPECT_EQ(entry.write_time, 1310000000);
    EXPECT_FALSE(entry.is_folder);
    dir_search_close(search);
  }
}

// A lookup that ignores letter case, as vfat and exFAT do: the first entry whose name equals
// `name` but for case.
bool case_insensitive_lookup(int folder_fd, const char* name, bool follow, unsigned mask,
                             struct statx& out) {
  if (look_up_entry_posix(folder_fd, name, follow, mask, out)) {
    return true;
  }
  const int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  bool found = false;
  while (dir != nullptr && !found) {
    const struct dirent* d = readdir(dir);
    if (d == nullptr) {
      break;
    }
    // Each case-insensitive match is looked up again under its stored name, so `out` describes
    // that entry.
    found = strcasecmp(d->d_name, name) == 0 &&
            look_up_entry_posix(folder_fd, d->d_name, follow, mask, out);
  }
  if (dir != nullptr) {
    closedir(dir);
  }
  return found;
}

TEST(dir_search_first, plain_name_on_a_case_insensitive_file_system_shows_the_stored_name) {
  temp_dir dir;
  write_file(dir / "IMG_0001.JPG", "x");
  write_file(dir / "a.jpg", "lower");
  write_file(dir / "A.JPG", "upper");
  look_up_entry = case_insensitive_lookup;
  struct name_case {
    const char* typed;
    const char* shown;
  };
  // For "img_0001.jpg", stored_name finds no exact entry but matches the inode and folded name of
  // IMG_0001.JPG. For "a.jpg" and "A.JPG", the exact name is found and stops the walk, so the
  // other file is never taken.
  for (const name_case& c :
       {name_case{"img_0001.jpg", "IMG_0001.JPG"}, name_case{"IMG_0001.JPG", "IMG_0001.JPG"},
        name_case{"a.jpg", "a.jpg"}, name_case{"A.JPG", "A.JPG"}}) {
    dir_entry entry;
    const int32_t search = dir_search_first((dir / c.typed).c_str(), entry);
    ASSERT_GT(search, 0) << c.typed;
    EXPECT_EQ(entry.name, c.shown) << c.typed;
    dir_search_close(search);
  }
  // The real lookup is put back so that later tests see the ordinary file system.
  look_up_entry = look_up_entry_posix;
}

}  // namespace
