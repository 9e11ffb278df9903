/*
 * Tests the file chooser with a scripted dialog and a counting allocator swapped in for the real
 * ones. Standard input is redirected to a file of typed answers, and HOME points at a temporary
 * folder so the pictures-folder lookup is under the test's control. Each test queues dialog
 * answers, runs choose_files and compares the captured output, path_buffer, current_entry and
 * selection with what is expected; several then walk the rest of the choice with next_file.
 */
#include "selection/chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "driver/options.h"
#include "driver/run.h"
#include "fixtures.h"
#include "platform/memory.h"
#include "selection/next_file.h"

namespace {

// What the scripted dialog answers at each attempt: a choice in one of the two forms, or cancel.
struct scripted_answer {
  // What the dialog call returns: false is a cancel.
  bool chosen;
  std::string choice;
  // Written back as the dialog's file_offset, the index of the first file name within `choice`.
  uint16_t offset;
};

std::deque<scripted_answer> answers;
std::vector<std::string> initial_dirs_seen;  // "" where the dialog had none
std::vector<std::string> initial_files_seen;

// Records the initial folder and file each attempt offered, then pops one answer. An empty queue
// acts as a cancel, so a test that runs out of answers ends instead of looping.
bool scripted_dialog(file_dialog& dialog, std::string& choice) {
  initial_dirs_seen.emplace_back(dialog.initial_dir != nullptr ? dialog.initial_dir : "");
  initial_files_seen.emplace_back(dialog.file != nullptr ? dialog.file : "");
  if (answers.empty()) {
    return false;
  }
  const scripted_answer answer = answers.front();
  answers.pop_front();
  choice = answer.choice;
  dialog.file_offset = answer.offset;
  return answer.chosen;
}

// Single-file form: the full path and one NUL, with the offset just past the last slash. For
// "/d/b.jpg" the offset is 3, and the byte before it is '/' rather than NUL, which is how the
// chooser tells this form apart.
scripted_answer one_file(const std::string& path) {
  return {true, path + '\0', static_cast<uint16_t>(path.rfind('/') + 1)};
}

// List form: folder, NUL, each name and NUL, then a closing NUL. The offset is folder.size() + 1,
// so the byte before it is the NUL after the folder; "/d" with a and b gives "/d\0a\0b\0\0" and
// offset 3.
scripted_answer several(const std::string& folder, std::initializer_list<const char*> names) {
  std::string choice = folder + '\0';
  for (const char* name : names) {
    choice += std::string(name) + '\0';
  }
  return {true, choice + '\0', static_cast<uint16_t>(folder.size() + 1)};
}

scripted_answer cancel() {
  return {false, "", 0};
}

// Counts allocate_region calls. With one selection buffer per attempt and choices that fit, this
// equals the number of attempts.
int allocations = 0;
void* failing_allocation(std::size_t) {
  return nullptr;
}
void* counting_allocation(std::size_t size) {
  ++allocations;
  return std::calloc(size, 1);
}

const char guidance[] =
    "Use the dialog box to choose file(s)\n"
    "You can use Ctrl+Click & Shift+Click to select multiple files\n";
const char pause_text[] = "Press Enter to continue . . . \n";
const char touch_question[] = "Change the mod-time(s) to the time-taken? (y/n): \n";

class chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    answers.clear();
    initial_dirs_seen.clear();
    initial_files_seen.clear();
    allocations = 0;
    // Both hooks are assignable function pointers; TearDown puts back the real dialog and a
    // calloc-based allocator.
    open_file_dialog = scripted_dialog;
    allocate_region = counting_allocation;
    old_cwd_ = getcwd(nullptr, 0);
    old_home_ = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    // HOME is a fresh folder and XDG_CONFIG_HOME is unset, so the pictures folder comes only from
    // what a test writes under `home`.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // Only a.jpg carries a date; album holds one photo and empty holds none.
    write_photo(dir / "a.jpg", {date_time_original("2011:07:04 10:00:00")});
    write_photo(dir / "b.jpg", {});
    write_photo(dir / "c.jpg", {});
    mkdir((dir / "album").c_str(), 0755);
    write_photo(dir / "album/x.jpg", {});
    mkdir((dir / "empty").c_str(), 0755);
  }
  void TearDown() override {
    open_file_dialog = open_file_dialog_posix;
    allocate_region = [](std::size_t size) { return std::calloc(size, 1); };
    // The list form makes the chooser chdir into the chosen folder, so the old working directory
    // is restored.
    EXPECT_EQ(chdir(old_cwd_), 0);
    std::free(old_cwd_);
    setenv("HOME", old_home_.c_str(), 1);
    reset_run_state();
    // The choose helper reopened stdin on a file in `home`; /dev/null leaves later tests reading
    // end of input.
    std::freopen("/dev/null", "r", stdin);
  }

  // Runs the chooser with `input` on standard input; returns its search, its output in `out`.
  search_handle choose(bool started_bare, const std::string& input = "") {
    // Each pause and each yes/no question consumes one line of `input`, so the tests supply one
    // line per expected prompt.
    write_file(home / "input", input);
    std::freopen((home / "input").c_str(), "r", stdin);
    ::testing::internal::CaptureStdout();
    const search_handle search = choose_files(started_bare, touch_chosen);
    out = ::testing::internal::GetCapturedStdout();
    return search;
  }

  std::string cwd() {
    char* c = getcwd(nullptr, 0);
    std::string s = c;
    std::free(c);
    return s;
  }

  temp_dir dir;
  temp_dir home;
  std::string out;
  bool touch_chosen = false;

 private:
  char* old_cwd_ = nullptr;
  std::string old_home_;
};

TEST_F(chooser, cancel_at_the_first_attempt_says_canceled_without_line_feed) {
  answers = {cancel()};
  // A fatal end returns end_of_files, which compares equal to 0 here.
  EXPECT_EQ(choose(true), 0);
  EXPECT_EQ(out, std::string(guidance) + "Canceled");
}

TEST_F(chooser, one_file_leaves_its_full_path_and_an_empty_list) {
  answers = {one_file(dir / "b.jpg")};
  const search_handle search = choose(false);
  ASSERT_GT(search, 0);
  EXPECT_EQ(out, std::string(guidance) + "Processing...\n\n");
  EXPECT_EQ(path_buffer, dir / "b.jpg");
  EXPECT_STREQ(current_entry.name, "b.jpg");
  // For a single file the chooser clears the byte after the path, leaving the list of further
  // names empty.
  EXPECT_EQ(*selection.cursor, '\0');
  EXPECT_EQ(selection.list_mode, 0);
  EXPECT_EQ(initial_files_seen, std::vector<std::string>{"*.jp*"});
  EXPECT_EQ(next_file(search), 0);  // the one file is the whole run
}

TEST_F(chooser, several_files_enter_their_folder_and_walk_the_list) {
  answers = {several(dir.path(), {"c.jpg", "a.jpg", "b.jpg"})};
  search_handle search = choose(false);
  ASSERT_GT(search, 0);
  EXPECT_EQ(cwd(), dir.path());
  EXPECT_STREQ(path_buffer, "c.jpg");
  // After the first name is taken, the cursor points at the second name of the list.
  EXPECT_STREQ(selection.cursor, "a.jpg");
  EXPECT_EQ(selection.list_mode, 1);
  std::string walked = current_entry.name;
  while ((search = next_file(search)) != 0) {
    walked += std::string(" ") + current_entry.name;
  }
  EXPECT_EQ(walked, "c.jpg a.jpg b.jpg");
  EXPECT_EQ(selection.buffer, nullptr);  // given back at the end of the list
}

TEST_F(chooser, folder_answered_no_starts_the_next_attempt_without_pause) {
  answers = {one_file(dir / "album"), cancel()};
  // "n" answers the folder question; no pause follows, so the second attempt cancels. The two
  // allocations are one buffer per attempt.
  EXPECT_EQ(choose(false, "n\n"), 0);
  EXPECT_EQ(out, std::string(guidance) + "Processing...\n\n" + "album in a folder, not a file\n" +
                     "Did you mean " + dir.path() + "/album/*.jpg? (y/n): \n" + guidance +
                     "Canceled");
  EXPECT_EQ(allocations, 2);
}

TEST_F(chooser, folder_answered_yes_searches_its_photos) {
  answers = {one_file(dir / "album")};
  const search_handle search = choose(true, "yes\nn\n");
  ASSERT_GT(search, 0);
  EXPECT_EQ(out, std::string(guidance) + "Processing...\n\n" + "album in a folder, not a file\n" +
                     "Did you mean " + dir.path() + "/album/*.jpg? (y/n): \n" + touch_question);
  EXPECT_EQ(path_buffer, dir / "album/*.jpg");
  EXPECT_STREQ(current_entry.name, "x.jpg");
  EXPECT_FALSE(touch_chosen);
  end_search(search);
}

TEST_F(chooser, folder_without_photos_says_so_and_pauses) {
  answers = {one_file(dir / "empty"), cancel()};
  // "y" accepts the folder pattern; the empty line answers the pause that follows "No … files
  // found".
  EXPECT_EQ(choose(false, "y\n\n"), 0);
  EXPECT_EQ(out, std::string(guidance) + "Processing...\n\n" + "empty in a folder, not a file\n" +
                     "Did you mean " + dir.path() + "/empty/*.jpg? (y/n): \n" + "No " + dir.path() +
                     "/empty/*.jpg files found\n" + pause_text + guidance + "Canceled");
}

TEST_F(chooser, nothing_found_pauses_then_tries_again) {
  answers = {one_file(dir / "gone.jpg"), one_file(dir / "a.jpg")};
  const search_handle search = choose(false, "\n");
  ASSERT_GT(search, 0);
  EXPECT_EQ(out, std::string(guidance) + "Processing...\n\n" + "No " + dir.path() +
                     "/gone.jpg files found\n" + pause_text + guidance + "Processing...\n\n");
  EXPECT_STREQ(current_entry.name, "a.jpg");
  end_search(search);
}

// The first attempt sets list_mode to 1 and nothing resets it. The single-file attempt clears the
// byte at the cursor, though, so next_file still finds the list empty.
TEST_F(chooser, list_mode_stays_after_a_failed_multi_select_attempt) {
  // The first choice names a file that vanished; the second is a single file.
  answers = {several(dir.path(), {"gone.jpg", "a.jpg"}), one_file(dir / "b.jpg")};
  const search_handle search = choose(false, "\n");
  ASSERT_GT(search, 0);
  EXPECT_EQ(selection.list_mode, 1);
  EXPECT_EQ(*selection.cursor, '\0');
  EXPECT_EQ(next_file(search), 0);  // so the run ends after that one file
}

TEST_F(chooser, folder_that_cannot_be_entered_is_fatal) {
  // chdir into the missing folder fails, which ends the chooser at once with no retry.
  answers = {several(dir / "missing", {"a.jpg", "b.jpg"})};
  EXPECT_EQ(choose(false), 0);
  EXPECT_EQ(out, std::string(guidance) + "Fatal Error: Unable to change to folder " + dir.path() +
                     "/missing");
}

TEST_F(chooser, no_selection_buffer_is_fatal) {
  allocate_region = failing_allocation;
  answers = {one_file(dir / "a.jpg")};
  EXPECT_EQ(choose(true), 0);
  // 65536 is selection_buffer_size; the buffer is asked for before the dialog is opened.
  EXPECT_EQ(out, std::string(guidance) + "Fatal error: Unable to allocate 65536 bytes");
  EXPECT_TRUE(initial_dirs_seen.empty());  // the dialog never showed
}

TEST_F(chooser, touch_question_only_when_started_bare) {
  struct question_case {
    bool started_bare;
    const char* input;
    int touch;
    bool asked;
  };
  // Cases of started_bare, typed input, expected answer and whether the question appears; only a
  // bare start asks.
  for (const question_case& c :
       {question_case{true, "y\n", 1, true}, question_case{true, "n\n", 0, true},
        question_case{true, "", 0, true},  // end of input is no
        question_case{false, "y\n", 0, false}}) {
    reset_run_state();
    answers = {one_file(dir / "a.jpg")};
    const search_handle search = choose(c.started_bare, c.input);
    ASSERT_GT(search, 0);
    EXPECT_EQ(touch_chosen, c.touch != 0) << c.input;
    EXPECT_EQ(out.find("Change the mod-time") != std::string::npos, c.asked);
    end_search(search);
  }
}

TEST_F(chooser, end_of_input_at_the_folder_question_is_no) {
  answers = {one_file(dir / "album"), cancel()};
  EXPECT_EQ(choose(true, ""), 0);
  EXPECT_NE(out.find("(y/n): \n" + std::string(guidance) + "Canceled"), std::string::npos);
}

TEST_F(chooser, opens_in_the_pictures_folder_of_user_dirs) {
  mkdir((home / ".config").c_str(), 0755);
  // The value uses $HOME and escaped quotes, and the expected folder shows both resolved. Two
  // attempts give two entries because the folder is looked up anew at each attempt.
  write_file(home / ".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_PICTURES_DIR=\"$HOME/My \\\"Photos\\\"\"\n");
  answers = {one_file(dir / "gone.jpg"), cancel()};
  choose(false, "\n");
  EXPECT_EQ(initial_dirs_seen,
            (std::vector<std::string>{home / "My \"Photos\"", home / "My \"Photos\""}));
}

TEST_F(chooser, pictures_folder_falls_back_to_home_pictures_or_none) {
  answers = {cancel()};
  choose(false);
  EXPECT_EQ(initial_dirs_seen, std::vector<std::string>{""});
  mkdir((home / "Pictures").c_str(), 0755);
  initial_dirs_seen.clear();
  answers = {cancel()};
  choose(false);
  EXPECT_EQ(initial_dirs_seen, std::vector<std::string>{home / "Pictures"});
}

TEST_F(chooser, overlong_pictures_folder_counts_as_none) {
  mkdir((home / ".config").c_str(), 0755);
  // "/" plus 278 characters is 279, which the lookup cannot fit within its limit of
  // folder_buffer_size - 1, so the dialog gets no folder; with one character fewer the folder is
  // used.
  write_file(home / ".config/user-dirs.dirs",
             "XDG_PICTURES_DIR=\"/" + std::string(278, 'p') + "\"\n");
  answers = {cancel()};
  choose(false);
  EXPECT_EQ(initial_dirs_seen, std::vector<std::string>{""});
  write_file(home / ".config/user-dirs.dirs",
             "XDG_PICTURES_DIR=\"/" + std::string(277, 'p') + "\"\n");
  answers = {cancel()};
  initial_dirs_seen.clear();
  choose(false);
  EXPECT_EQ(initial_dirs_seen, std::vector<std::string>{"/" + std::string(277, 'p')});
}

TEST_F(chooser, path_too_long_for_the_path_buffer_is_refused_and_asked_again) {
  // The path_buffer holds 511 characters plus its NUL. Both the single-file path and the first
  // listed name exceed it, and each refusal is followed by a pause.
  const std::string long_path = dir.path() + "/" + std::string(600, 'x') + ".jpg";
  answers = {one_file(long_path), several(dir.path(), {(std::string(600, 'y') + ".jpg").c_str()}),
             cancel()};
  EXPECT_EQ(choose(false, "\n\n"), 0);
  EXPECT_EQ(out, std::string(guidance) + "Path longer than 511 characters: " + long_path + "\n" +
                     pause_text + guidance + "Path longer than 511 characters: " +
                     std::string(600, 'y') + ".jpg\n" + pause_text + guidance + "Canceled");
}

TEST_F(chooser, choice_larger_than_the_buffer_gets_a_larger_one) {
  std::vector<std::string> names;
  std::string choice = dir.path() + '\0' + "a.jpg" + '\0';
  // Names are added until the choice passes 65536 bytes, forcing store_choice to replace the
  // buffer with one of the choice's own size.
  for (int i = 0; choice.size() <= selection_buffer_size; ++i) {
    choice += std::string(200, 'n') + std::to_string(i) + ".jpg" + '\0';
  }
  choice += "b.jpg";
  choice += '\0';
  choice += '\0';
  // The offset places the choice in list form, with a.jpg as its first name.
  answers = {{true, choice, static_cast<uint16_t>(dir.path().size() + 1)}};
  search_handle search = choose(false);
  ASSERT_GT(search, 0);
  EXPECT_STREQ(current_entry.name, "a.jpg");
  search = next_file(search);  // the long names are not there and are passed over
  ASSERT_NE(search, 0);
  EXPECT_STREQ(current_entry.name, "b.jpg");
  EXPECT_EQ(next_file(search), 0);
}

}  // namespace
