// Drives the real file dialogs (zenity's, and kdialog's with zenity hidden from PATH, under Xvfb,
// keys sent with xdotool) through the built binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "fixtures.h"

namespace {

// One graphical dialog the chooser may run, and the xdotool commands that work it, each run on its
// own: keys go to the focus, as a person's would (keys sent to a window by its id arrive as
// synthetic events, which GTK and Qt ignore).
struct dialog_program {
  const char* name;
  const char* to_list;  // from the dialog's first focus to its list of files
  const char* to_name;  // from the dialog's first focus to the field where a name is typed
};

// GTK's dialog starts in the list of files; Ctrl+L opens the field for a name.
const dialog_program zenity{"zenity", "", "key --clearmodifiers ctrl+l"};
// Qt's dialog starts in the name field; Shift+Tab reaches the list of files.
const dialog_program kdialog{"kdialog", "key --clearmodifiers shift+Tab", ""};

// Names the dialog in test output instead of its bytes.
void PrintTo(const dialog_program& program, std::ostream* out) {
  *out << program.name;
}

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command of the test's own (xdotool, xwd) against the virtual display.
bool sh(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

class real_dialog : public ::testing::TestWithParam<dialog_program> {
 protected:
  static void SetUpTestSuite() {
    tools_found_ = on_path("Xvfb") && on_path("xdotool");
    // A busy machine can be slow to bring a server up: give it a few chances.
    for (int attempt = 0; tools_found_ && display_.empty() && attempt < 3; ++attempt) {
      start_server();
    }
  }

  // Starts Xvfb on a free display and waits until it takes connections; on failure stops it and
  // leaves `display_` empty. Its messages go to artifacts/xvfb.log.
  static void start_server() {
    int fds[2];
    if (pipe(fds) != 0) {
      return;
    }
    mkdir(SHOTTIME_ARTIFACTS, 0755);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      if (freopen(SHOTTIME_ARTIFACTS "/xvfb.log", "a", stderr) == nullptr) {
        _exit(127);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and its line feed separately, and dies if the pipe is closed
    // between the two: read up to the line feed.
    std::string number;
    char c;
    while (number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) {
      const std::string display = ":" + number;
      // The server may name its display before it takes connections: wait until it does.
      for (int tries = 0; tries < 200; ++tries) {
        if (sh("DISPLAY=" + display + " xdotool getmouselocation >/dev/null 2>&1")) {
          display_ = display;
          return;
        }
        usleep(100000);
      }
    }
    TearDownTestSuite();
  }

  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
    }
  }

  void SetUp() override {
    if (!tools_found_ || !on_path(GetParam().name)) {
      GTEST_SKIP() << "needs Xvfb, xdotool and " << GetParam().name;
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start; see " SHOTTIME_ARTIFACTS "/xvfb.log";
    // Photos in the pictures folder that user-dirs.dirs names, and others where the run starts,
    // so that what is listed tells where the dialog opened.
    mkdir((home / ".config").c_str(), 0755);
    write_file(home / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
    mkdir((home / "Photos").c_str(), 0755);
    write_photo(home / "Photos/in-pictures-1.jpg", {date_time_original("2021:07:01 12:00:00")});
    write_photo(home / "Photos/in-pictures-2.JPG", {date_time_original("2021:01:15 08:30:00")});
    write_file(home / "Photos/notes.txt", "filtered out\n");
    mkdir((home / "start").c_str(), 0755);
    write_photo(home / "start/elsewhere.jpg", {date_time_original("2000:01:01 00:00:00")});
  }

  running_tool start(const std::string& input) {
    run_setup setup;
    setup.cwd = home / "start";
    setup.input = input;
    setup.env = {"HOME=" + home.path(), "DISPLAY=" + display_};
    if (GetParam().name == std::string("kdialog")) {
      // zenity comes first when it is there: a PATH that holds kdialog alone hides it.
      mkdir((home / "bin").c_str(), 0755);
      symlink("/usr/bin/kdialog", (home / "bin/kdialog").c_str());
      setup.env.push_back("PATH=" + home.path() + "/bin");
    }
    return start_tool({}, setup);
  }

  std::string xdotool() const { return "DISPLAY=" + display_ + " xdotool "; }

  bool dialog_visible() const {
    return sh(xdotool() + "search --onlyvisible --name 'Choose photos' >/dev/null 2>&1");
  }

  // Waits for the dialog window and focuses it, then runs `command` (if any) once; with
  // `screenshot`, first saves a picture of the screen for a person to look at.
  bool wait_for_dialog(const std::string& command, const std::string& screenshot = "") {
    if (!sh("DISPLAY=" + display_ +
            " timeout 30 xdotool search --sync --onlyvisible --name 'Choose photos'"
            " windowfocus --sync >/dev/null 2>&1")) {
      return false;
    }
    if (!screenshot.empty()) {
      mkdir(SHOTTIME_ARTIFACTS, 0755);
      const std::string shot =
          std::string(SHOTTIME_ARTIFACTS) + "/" + screenshot + "-" + GetParam().name;
      sh("DISPLAY=" + display_ + " xwd -root -silent > '" + shot + ".xwd' && (convert '" + shot +
         ".xwd' '" + shot + ".png' && rm -f '" + shot + ".xwd') >/dev/null 2>&1");
    }
    return command.empty() || sh(xdotool() + command + " >/dev/null 2>&1");
  }

  // Sends `keys` until the dialog's window is gone, waiting on the window between tries (up to a
  // second): a dialog still filling its list, or still completing a typed name, lets an early
  // try pass, and a later one does what it did not. False when the dialog never closed.
  bool repeat_until_closed(const std::string& keys) {
    for (int attempt = 0; attempt < 30; ++attempt) {
      sh(xdotool() + "key --clearmodifiers " + keys + " >/dev/null 2>&1");
      for (int poll = 0; poll < 10; ++poll) {
        if (!dialog_visible()) {
          return true;
        }
        usleep(100000);
      }
    }
    return false;
  }

  bool select_all() {
    return wait_for_dialog(GetParam().to_list) && repeat_until_closed("ctrl+a Return");
  }

  // "type" takes the rest of its command line as the text: Return is sent on its own.
  bool type_name(const std::string& name) {
    return wait_for_dialog(GetParam().to_name) &&
           sh(xdotool() + "type '" + name + "' >/dev/null 2>&1") && repeat_until_closed("Return");
  }

  static inline bool tools_found_ = false;
  static inline pid_t xvfb_ = -1;
  static inline std::string display_;
  temp_dir home;
};

const char guidance[] =
    "Use the dialog box to choose file(s)\n"
    "You can use Ctrl+Click & Shift+Click to select multiple files\n";

TEST_P(real_dialog, escape_cancels) {
  running_tool tool = start("");
  ASSERT_TRUE(wait_for_dialog("", "dialog-open"));
  ASSERT_TRUE(repeat_until_closed("Escape"));
  const run_result r = finish_tool(tool, 30);
  EXPECT_EQ(r.out, std::string(guidance) + "Canceled");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
}

// The dialog opens in the pictures folder, and its filter shows the JPEG photos in either case
// and nothing else.
TEST_P(real_dialog, every_photo_of_the_pictures_folder) {
  running_tool tool = start("n\n\n");
  ASSERT_TRUE(select_all());
  const run_result r = finish_tool(tool, 30);
  EXPECT_EQ(r.out, std::string(guidance) + "Processing...\n\n" +
                       "Change the mod-time(s) to the time-taken? (y/n): \n" +
                       "Displaying time-taken for files...\n\n" +
                       "2021-07-01 12:00:00\tin-pictures-1.jpg\n" +
                       "2021-01-15 08:30:00\tin-pictures-2.JPG\n" +
                       "\n2 files, time-taken available for 2 files\n" +
                       "Press Enter to continue . . . \n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_P(real_dialog, one_photo_typed_by_name) {
  running_tool tool = start("y\n\n");
  ASSERT_TRUE(type_name("in-pictures-2.JPG"));
  const run_result r = finish_tool(tool, 30);
  const std::string path = home / "Photos/in-pictures-2.JPG";
  EXPECT_EQ(r.out, std::string(guidance) + "Processing...\n\n" +
                       "Change the mod-time(s) to the time-taken? (y/n): \n" +
                       "Changing mod-times to time-taken for " + path + "\n\n" +
                       "2021-01-15 08:30:00\tin-pictures-2.JPG\n" +
                       "\n1 files, mod-time set to time-taken for 1 files\n" +
                       "Press Enter to continue . . . \n");
  EXPECT_EQ(mod_time_of(path), utc(2021, 1, 15, 8, 30));
}

TEST_P(real_dialog, a_chosen_name_holding_a_wildcard_is_that_file_alone) {
  write_photo(home / "Photos/p?.jpg", {date_time_original("2011:07:04 10:00:00")});
  write_photo(home / "Photos/p1.jpg", {date_time_original("2012:01:01 00:00:00")});
  running_tool tool = start("n\n\n");
  ASSERT_TRUE(type_name("p?.jpg"));
  const run_result r = finish_tool(tool, 30);
  EXPECT_EQ(r.out, std::string(guidance) + "Processing...\n\n" +
                       "Change the mod-time(s) to the time-taken? (y/n): \n" +
                       "Displaying time-taken for " + (home / "Photos/p?.jpg") + "\n\n" +
                       "2011-07-04 10:00:00\tp?.jpg\n" +
                       "\n1 files, time-taken available for 1 files\n" +
                       "Press Enter to continue . . . \n");
}

// zenity separates names with a byte no name holds; kdialog with a line feed, which a name may
// hold: such a choice is refused rather than read as other names.
TEST_P(real_dialog, a_name_holding_a_line_feed_is_listed_or_refused_never_split) {
  write_photo(home / "Photos/new\nline.jpg", {date_time_original("2011:07:04 10:00:00")});
  write_photo(home / "Photos/new", {date_time_original("1999:01:01 00:00:00")});
  running_tool tool = start("n\n\n");
  ASSERT_TRUE(select_all());
  const run_result r = finish_tool(tool, 30);
  if (GetParam().name == std::string("kdialog")) {
    EXPECT_EQ(r.out, std::string(guidance) + "Canceled");
    EXPECT_EQ(r.err,
              "shottime: kdialog cannot pass on a file name that holds a line break; rename the "
              "file or type its name at the console (without DISPLAY)\n");
    EXPECT_EQ(r.exit_code, 1);
    return;
  }
  EXPECT_EQ(
      r.out,
      std::string(guidance) + "Processing...\n\n" +
          "Change the mod-time(s) to the time-taken? (y/n): \n" +
          "Displaying time-taken for files...\n\n" + "2021-07-01 12:00:00\tin-pictures-1.jpg\n" +
          "2021-01-15 08:30:00\tin-pictures-2.JPG\n" + "2011-07-04 10:00:00\tnew?line.jpg\n" +
          "\n3 files, time-taken available for 3 files\n" + "Press Enter to continue . . . \n");
}

INSTANTIATE_TEST_SUITE_P(dialogs, real_dialog, ::testing::Values(zenity, kdialog),
                         [](const ::testing::TestParamInfo<dialog_program>& info) {
                           return std::string(info.param.name);
                         });

// A display that cannot be opened: kdialog dies before showing anything, and the console asks.
TEST(kdialog, display_that_cannot_be_opened_falls_back_to_the_console) {
  if (!on_path("kdialog")) {
    GTEST_SKIP() << "needs kdialog";
  }
  temp_dir home;
  mkdir((home / "bin").c_str(), 0755);
  symlink("/usr/bin/kdialog", (home / "bin/kdialog").c_str());
  write_photo(home / "b.jpg", {date_time_original("2011:07:04 10:00:00")});
  run_setup setup;
  setup.cwd = home.path();
  setup.input = "b.jpg\n";
  setup.env = {"HOME=" + home.path(), "DISPLAY=:99", "PATH=" + home.path() + "/bin"};
  const run_result r = run_tool({"-q"}, setup);
  EXPECT_EQ(r.out, std::string(guidance) +
                       "Choose photos(s); use Ctrl+Click and/or Shift+Click for Multi-Select\n"
                       "File name or pattern (empty line cancels): \n"
                       "Processing...\n\n2011-07-04 10:00:00\tb.jpg\n");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
