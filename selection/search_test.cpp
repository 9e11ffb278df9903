/*
 * Tests for the directory-search layer: entry_time's range and year limits across time zones,
 * is_folder's mask, and start_search, start_exact_search, continue_search and end_search against
 * real files in a temporary folder. Each search test checks the entry that was filled and closes
 * every search it opened with end_search.
 */
#include "selection/search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures.h"

namespace {

// Worked cases: in New York, 3600 is 01:00 UTC on 1970-01-01, which is 20:00 on 1969-12-31 local,
// so the year check gives -1. utc(1970, 1, 1, 5) is local midnight and is kept. 2147483648 and
// utc(2040, 1, 1) are both past 2^31-1, so the range check rejects them before any local time is
// worked out.
TEST(entry_time, keeps_instants_and_gives_minus_one_at_the_limits) {
  struct time_case {
    const char* tz;
    int64_t seconds;
    int32_t expected;
  };
  const time_case cases[] = {
      {"UTC", 0, -1},
      {"UTC", 1, 1},
      {"UTC", -5, -1},
      {"UTC", utc(2021, 7, 1, 12), static_cast<int32_t>(utc(2021, 7, 1, 12))},
      {"Europe/Berlin", utc(2021, 7, 1, 12), static_cast<int32_t>(utc(2021, 7, 1, 12))},
      {"Europe/Berlin", utc(2021, 1, 1, 12), static_cast<int32_t>(utc(2021, 1, 1, 12))},
      {"America/New_York", 3600, -1},  // still 1969 in local time
      {"America/New_York", utc(1970, 1, 1, 5), static_cast<int32_t>(utc(1970, 1, 1, 5))},
      {"UTC", 2147483647, 2147483647},
      {"UTC", 2147483648, -1},
      {"Australia/Sydney", 2147483647, 2147483647},  // local 2038-01-19 14:14, still 2038
      {"UTC", utc(2040, 1, 1), -1},
  };
  for (const time_case& c : cases) {
    // scoped_tz sets the zone only for this iteration, so the next case and later tests run in
    // their own zone.
    scoped_tz zone(c.tz);
    EXPECT_EQ(entry_time(c.seconds), c.expected) << c.tz << " " << c.seconds;
  }
}

// The mask is 0x1F: 0x30 still counts as a folder because 0x20 lies outside it, while 0x11 to 0x18
// each set one of the low four bits. 0x20 and 0x00 fail because the folder bit is missing.
TEST(is_folder, needs_the_folder_bit_without_the_four_low_bits) {
  const std::pair<uint32_t, bool> cases[] = {{0x10, true},  {0x30, true},  {0x11, false},
                                             {0x12, false}, {0x14, false}, {0x18, false},
                                             {0x00, false}, {0x20, false}, {0x01, false}};
  for (const auto& [attributes, folder] : cases) {
    file_entry entry;
    entry.attributes = attributes;
    EXPECT_EQ(is_folder(entry), folder) << attributes;
  }
}

TEST(start_search, fills_the_entry_from_the_file) {
  scoped_tz zone("Europe/Berlin");
  temp_dir dir;
  write_file(dir / "photo.jpg", "123");
  // The two times are the access time and then the write time, as the assertions on access_time
  // and write_time below show.
  set_times(dir / "photo.jpg", utc(2020, 7, 1), utc(2019, 1, 1));
  mkdir((dir / "d").c_str(), 0755);
  mkdir((dir / "ro").c_str(), 0555);
  file_entry entry;
  search_handle search = start_search((dir / "photo.jpg").c_str(), entry);
  ASSERT_NE(search, -1);
  EXPECT_STREQ(entry.name, "photo.jpg");
  // Zero because the owner may write the file, which was just created.
  EXPECT_EQ(entry.attributes, 0u);
  EXPECT_EQ(entry.access_time, utc(2020, 7, 1));
  EXPECT_EQ(entry.write_time, utc(2019, 1, 1));
  EXPECT_EQ(entry.size, 3u);
  // A pattern that names one file has exactly one match, so the search ends at once and the entry
  // keeps the file's name.
  EXPECT_FALSE(continue_search(search, entry));
  EXPECT_STREQ(entry.name, "photo.jpg");  // left alone at the end
  EXPECT_TRUE(end_search(search));
  // Closing the same handle a second time fails because it is no longer open.
  EXPECT_FALSE(end_search(search));

  search = start_search((dir / "d").c_str(), entry);
  EXPECT_EQ(entry.attributes, attribute_folder);
  EXPECT_TRUE(is_folder(entry));
  end_search(search);
  // A folder the owner may not write is a folder all the same.
  search = start_search((dir / "ro").c_str(), entry);
  EXPECT_EQ(entry.attributes, attribute_folder);
  EXPECT_TRUE(is_folder(entry));
  end_search(search);
}

TEST(start_exact_search, finds_the_one_name_as_spelled) {
  temp_dir dir;
  for (const char* name : {"p?.jpg", "p1.jpg", "a*.jpg", "ab.jpg", "Case.jpg"}) {
    write_file(dir / name, "x");
  }
  struct exact_case {
    const char* path;
    const char* found;  // null: nothing
  };
  for (const exact_case& c : {exact_case{"p?.jpg", "p?.jpg"}, exact_case{"a*.jpg", "a*.jpg"},
                              exact_case{"p2.jpg", nullptr}, exact_case{"case.jpg", nullptr},
                              exact_case{"Case.jpg", "Case.jpg"}}) {
    file_entry entry;
    const search_handle search = start_exact_search((dir / c.path).c_str(), entry);
    if (c.found == nullptr) {
      EXPECT_EQ(search, -1) << c.path;
      continue;
    }
    ASSERT_NE(search, -1) << c.path;
    EXPECT_STREQ(entry.name, c.found);
    // start_search on "p?.jpg" would also yield p1.jpg, and on "a*.jpg" also ab.jpg. The exact
    // search must yield only the spelled name.
    EXPECT_FALSE(continue_search(search, entry)) << "one entry, never the pattern's other matches";
    end_search(search);
  }
}

TEST(start_search, no_match_leaves_the_entry_alone) {
  temp_dir dir;
  file_entry entry;
  entry.size = 9;
  EXPECT_EQ(start_search((dir / "*.jpg").c_str(), entry), -1);
  // The size set beforehand survives, which shows the entry is left alone when nothing matches.
  EXPECT_EQ(entry.size, 9u);
  EXPECT_FALSE(end_search(-1));
}

}  // namespace
