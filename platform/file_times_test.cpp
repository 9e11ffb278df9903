/*
 * Checks the file-time functions in a fresh temporary folder per test. A set reads back through
 * the open descriptor and by path, and leaves contents alone. Unrenderable times are refused with
 * the file untouched. Missing paths, folders and FIFOs are never opened. A file the user may not
 * write is refused.
 */
#include "platform/file_times.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures.h"
#include "unprivileged.h"

namespace {

TEST(set_file_times, sets_both_times_reads_them_back_and_keeps_contents) {
  temp_dir dir;
  write_file(dir / "f", "contents");
  const int file = open_to_set_times((dir / "f").c_str());
  ASSERT_NE(file, -1);
  EXPECT_TRUE(set_file_times_posix(file, 1300000000, 1310000000));
  // Read through the still-open descriptor, so the new time shows before the file is closed.
  EXPECT_EQ(file_write_time(file), 1310000000);
  close_timed_file(file);
  EXPECT_EQ(access_time_of(dir / "f"), 1300000000);
  EXPECT_EQ(mod_time_of(dir / "f"), 1310000000);
  EXPECT_EQ(read_file(dir / "f"), "contents");
}

TEST(set_file_times, refuses_times_local_time_cannot_render) {
  temp_dir dir;
  write_file(dir / "f", "");
  // Known earlier times let the checks below prove a refused set changed neither time.
  set_times(dir / "f", 1000, 2000);
  const int file = open_to_set_times((dir / "f").c_str());
  // -1 is refused whichever position it takes.
  EXPECT_FALSE(set_file_times_posix(file, 1300000000, -1));
  EXPECT_FALSE(set_file_times_posix(file, -1, 1300000000));
  close_timed_file(file);
  EXPECT_EQ(mod_time_of(dir / "f"), 2000);
  EXPECT_EQ(access_time_of(dir / "f"), 1000);
}

TEST(set_file_times, refuses_to_open_missing_files_folders_and_fifos) {
  temp_dir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(open_to_set_times((dir / "missing").c_str()), -1);
  EXPECT_EQ(open_to_set_times(dir.path().c_str()), -1);
  EXPECT_EQ(open_to_set_times((dir / "pipe").c_str()), -1);  // and returns at once
}

TEST(set_file_times, refuses_a_file_the_user_may_not_write) {
  temp_dir dir;
  write_file(dir / "f", "x");
  set_times(dir / "f", 1000, 2000);
  const bool opened = run_unprivileged(dir, [&] {
    const int file = open_to_set_times((dir / "f").c_str());
    if (file != -1) {
      close_timed_file(file);
    }
    return file != -1;
  });
  // The unprivileged open is refused, so both times set above must stay as they were.
  EXPECT_FALSE(opened);
  EXPECT_EQ(mod_time_of(dir / "f"), 2000);
  EXPECT_EQ(access_time_of(dir / "f"), 1000);
}

}  // namespace
