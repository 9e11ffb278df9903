/*
 * Tests the worker pool end to end. Each test opens a pool with the per-file time limit cut to 1.5
 * s through the environment, writes files into a temporary folder, hands them all over and then
 * awaits one answer per file. The tests check that answers keep the order of submission across
 * workers. They also check that a crash or hang fails only its own file while good photos around
 * it still read, and that library messages come back with the photo that raised them.
 */
#include "reading/pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures.h"
#include "timetaken/load.h"

namespace {

class pool_test : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeImage_SetOutputMessage(report_library_message);
    // Set before open_pool, since the pool takes the limit from the environment when it opens; the
    // timeout test expects 1.5 s rounded up to 2.
    setenv("SHOTTIME_FILE_TIME_LIMIT_MS", "1500", 1);
    open_pool();
  }
  void TearDown() override {
    close_pool();
    unsetenv("SHOTTIME_FILE_TIME_LIMIT_MS");
  }

  // Hands every name to the pool, then takes every answer.
  std::vector<photo_answer> read_all(const std::vector<std::string>& names, int flags = 0) {
    // Every file is handed over before the first answer is awaited, so many are in flight at once
    // and any mix-up of order would show.
    for (const std::string& name : names) {
      submit_photo((dir / name).c_str(), flags);
    }
    std::vector<photo_answer> answers(names.size());
    for (photo_answer& answer : answers) {
      await_answer(answer);
    }
    return answers;
  }

  temp_dir dir;
};

// Distinct dates, so that an answer given to the wrong photo shows.
std::string date_of(int i) {
  char text[32];
  // Day 1 to 28, hour i % 24, minute i % 60: i = 30 gives "2011:07:03 06:30:00".
  std::snprintf(text, sizeof text, "2011:07:%02d %02d:%02d:00", 1 + i % 28, i % 24, i % 60);
  return text;
}

TEST_F(pool_test, answers_come_back_in_the_order_asked_whoever_reads_them) {
  std::vector<std::string> names;
  // Three times the window, so the run holds more photos than may wait for their answers at once.
  for (int i = 0; i < 3 * static_cast<int>(pool_window()); ++i) {
    names.push_back("p" + std::to_string(i) + ".jpg");
    write_photo(dir / names.back(), {date_time_original(date_of(i))});
  }
  const std::vector<photo_answer> answers = read_all(names);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    std::string want = date_of(static_cast<int>(i));
    // The answer writes the date with dashes, so "2011:07:03 06:30:00" is expected back as
    // "2011-07-03 06:30:00".
    want[4] = want[7] = '-';
    EXPECT_EQ(answers[i].outcome, reading_outcome::read) << i;
    EXPECT_TRUE(answers[i].loaded) << i;
    EXPECT_STREQ(answers[i].time_taken_text, want.c_str()) << i;
  }
}

TEST_F(pool_test, a_crash_or_a_hang_fails_its_photo_alone) {
  std::vector<std::string> names;
  std::vector<reading_outcome> outcomes;
  // Each crashing or hanging file gets three good photos written ahead of it in the list, with
  // `outcomes` kept parallel to `names`.
  for (const hostile_file& file : hostile_files()) {
    if (file.effect == hostile_effect::loads) {
      continue;
    }
    write_file(dir / file.name, file.bytes);
    // Good photos before and after, so that some wait behind the failing one in its worker.
    for (int i = 0; i < 3; ++i) {
      names.push_back(file.name + std::to_string(i) + ".jpg");
      write_photo(dir / names.back(), {date_time_original(date_of(i))});
      outcomes.push_back(reading_outcome::read);
    }
    names.push_back(file.name);
    outcomes.push_back(file.effect == hostile_effect::hang ? reading_outcome::timed_out
                                                           : reading_outcome::crashed);
  }
  // The same list is read twice, once decoding pixels and once with FIF_LOAD_NOPIXELS.
  for (const int flags : {0, FIF_LOAD_NOPIXELS}) {
    const std::vector<photo_answer> answers = read_all(names, flags);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (outcomes[i] == reading_outcome::crashed && answers[i].outcome == reading_outcome::read) {
        // The EXIF overruns read past a buffer: whether that faults depends on what lies beyond
        // it in this process's heap. The assertion in the JPEG-XR reader always fires.
        EXPECT_NE(names[i], "jpeg-xr.jpg");
        continue;
      }
      EXPECT_EQ(answers[i].outcome, outcomes[i]) << names[i];
      EXPECT_EQ(answers[i].loaded, outcomes[i] == reading_outcome::read) << names[i];
      if (outcomes[i] == reading_outcome::timed_out) {
        EXPECT_EQ(answers[i].detail, 2) << "1.5 s shown as whole seconds, rounded up";
      }
      if (outcomes[i] == reading_outcome::crashed) {
        EXPECT_TRUE(answers[i].crashed_by_signal) << names[i];
      }
    }
  }
}

TEST_F(pool_test, messages_travel_with_their_photo) {
  const std::string photo = with_exif(noisy_jpeg(64, 64), {date_time("2011:07:04 10:00:00")});
  // Cut to three quarters: the JPEG reader warns of a premature end yet still returns an image,
  // and the EXIF date, stored ahead of the image data, is still found.
  write_file(dir / "cut.jpg", photo.substr(0, photo.size() * 3 / 4));
  write_file(dir / "notes.txt", "hello");
  const std::vector<photo_answer> answers = read_all({"cut.jpg", "notes.txt", "gone.jpg"});
  EXPECT_EQ(answers[0].messages, "\n*** JPEG Format\nPremature end of JPEG file ***\n");
  EXPECT_TRUE(answers[0].loaded);
  EXPECT_STREQ(answers[0].time_taken_text, "2011-07-04 10:00:00");
  EXPECT_EQ(answers[1].messages, "");
  EXPECT_FALSE(answers[1].loaded);
  EXPECT_EQ(answers[2].messages, "\n*** JPEG Format\nFreeImage_Load: failed to open file " +
                                     (dir / "gone.jpg") + " ***\n");
  EXPECT_FALSE(answers[2].loaded);
}

}  // namespace
