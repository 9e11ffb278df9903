// Runs the built binary and compares its whole standard output, byte for byte, and its exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include <FreeImage.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "timetaken/load.h"
#include "timetaken/time_taken.h"

namespace {

// The expected usage text, with the program path spliced into the Usage line. The runs are
// compared byte for byte, so any change to the binary's usage text must be made here too.
const std::string usage_for(const std::string& program) {
  return "\nDisplay time JPG photo(s) taken;\n"
         "and optionally, change mod-time to time-taken.\n\n"
         "Usage: " +
         program +
         " {flags} [filename]\n"
         "\twhere {flags} can be any combo of the following:\n"
         "\t      -l -> show long paths for files\n"
         "\t      -q -> quiet: suppresses bgn & end msgs\n"
         "\t      -t -> touch file(s) to make mod-time = time-taken\n"
         "\t      if no -t, just display time-taken for each file\n"
         "\t      -f -> fast: read photo headers only, do not decode the images\n"
         "\t  and [filename] is the JPG file(s) to display/touch\n"
         "\t      [filename] may contain a path and/or wildcards\n"
         "\t      [filename] may be omitted & will be prompted for.\n"
         "\nIf there is no JPG header with time-taken, mod-time is displayed.\n\n";
}

// Built once, from the path tool_binary() returns, so the Usage line expects the program named by
// that path.
const std::string usage = usage_for(tool_binary());

// Defaults to UTC so that mod-times and touched times match the literal timestamps in the expected
// output.
run_setup in_folder(const std::string& cwd, const std::string& tz = "UTC") {
  run_setup setup;
  setup.cwd = cwd;
  setup.tz = tz;
  return setup;
}

// A folder of photos: two with a time-taken, one without, and things that are no photos.
class cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A photo tagged only with a DateTimeOriginal. A.JPG below carries only a DateTime, and c.jpg
    // has no tag, so its mod-time of 2015-01-02 03:04:05 UTC is shown instead. The two tagged
    // photos get a mod-time of 2020 so that a touch visibly changes them.
    write_photo(dir / "b.jpg", {date_time_original("2011:07:04 10:00:00")}, utc(2020, 1, 1));
    write_photo(dir / "A.JPG", {date_time("2012:12:24 18:30:00")}, utc(2020, 1, 1));
    write_photo(dir / "c.jpg", {}, utc(2015, 1, 2, 3, 4, 5));
    // Not an image: it shows how files the library cannot load are left out.
    write_file(dir / "notes.txt", "not a photo\n");
  }

  run_result run(const std::vector<std::string>& args, const std::string& tz = "UTC") {
    // Every fixture run starts in the temporary photo folder, so patterns are relative to it.
    return run_tool(args, in_folder(dir.path(), tz));
  }

  temp_dir dir;
};

struct usage_case {
  std::vector<std::string> args;
};

// Names a case by its arguments in test output, not by its bytes.
void PrintTo(const usage_case& c, std::ostream* out) {
  for (const std::string& arg : c.args) {
    *out << (&arg == &c.args.front() ? "" : " ") << arg;
  }
}

class usage_cases : public cli, public ::testing::WithParamInterface<usage_case> {};

// For each bad option the usage text is the whole standard output and the exit code is 0. That the
// pattern is never searched shows because no file line or "No ... files found" follows.
TEST_P(usage_cases, prints_usage_and_exits_zero_without_searching) {
  const run_result r = run(GetParam().args);
  EXPECT_EQ(r.out, usage);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
}

// The cases are an upper-case letter ("-L", "-Q"), an unknown letter, "-" or "/" with no letter, a
// two-character slash form with an unknown letter, and "-?" with no pattern after it. A bad option
// after a good one ("-t", "-Q") still gives usage.
INSTANTIATE_TEST_SUITE_P(options, usage_cases,
                         ::testing::Values(usage_case{{"-L", "*.jpg"}}, usage_case{{"-x", "*.jpg"}},
                                           usage_case{{"-", "*.jpg"}}, usage_case{{"/", "*.jpg"}},
                                           usage_case{{"/x", "*.jpg"}},
                                           usage_case{{"-t", "-Q", "*.jpg"}},
                                           usage_case{{"-q", "-?"}}),
                         [](const ::testing::TestParamInfo<usage_case>& info) {
                           // Test names are built from the index because the arguments hold
                           // characters such as "-", "/", "*" and "?" that gtest does not allow in
                           // parameter names.
                           return "case_" + std::to_string(info.index);
                         });

TEST_F(cli, lists_time_taken_or_mod_time_in_name_order) {
  const run_result r = run({"*.jpg"});
  // "*.jpg" also matches A.JPG, so matching ignores case. The files come in name order, each with
  // its time-taken or, for c.jpg, its mod-time, and the summary counts 3 files, 2 of them with a
  // time-taken.
  EXPECT_EQ(r.out,
            "Displaying time-taken for *.jpg\n\n"
            "2012-12-24 18:30:00\tA.JPG\n"
            "2011-07-04 10:00:00\tb.jpg\n"
            "2015-01-02 03:04:05\tc.jpg\n"
            "\n3 files, time-taken available for 2 files\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(cli, quiet_keeps_only_the_file_lines) {
  // -q drops the header, both blank lines and the summary, and leaves only the file lines.
  const run_result r = run({"-q", "*.jpg"});
  EXPECT_EQ(r.out,
            "2012-12-24 18:30:00\tA.JPG\n"
            "2011-07-04 10:00:00\tb.jpg\n"
            "2015-01-02 03:04:05\tc.jpg\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(cli, options_combine_and_repeat_and_take_slash_form) {
  // The first set uses the slash form, the second repeats -q, and the third shows that characters
  // after the option letter are ignored ("-qx" acts as -q and "-lzz" as -l). With -l the path is
  // "b.jpg" as typed, so all three print the same line.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"/q", "/l", "b.jpg"}, {"-q", "-l", "-q", "b.jpg"}, {"-qx", "-lzz", "b.jpg"}}) {
    const run_result r = run(args);
    EXPECT_EQ(r.out, "2011-07-04 10:00:00\tb.jpg\n") << args[0];
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(cli, only_second_character_of_an_option_counts) {
  // "-lq" sets long paths only, so the header and summary stay.
  const run_result r = run({"-lq", "b.jpg"});
  // The header and summary are still printed, which proves that the "q" in "-lq" was not read.
  EXPECT_EQ(r.out,
            "Displaying time-taken for b.jpg\n\n"
            "2011-07-04 10:00:00\tb.jpg\n"
            "\n1 files, time-taken available for 1 files\n");
}

TEST_F(cli, arguments_after_the_pattern_are_ignored_but_not_silently) {
  const run_result r = run({"-q", "b.jpg", "-t", "A.JPG", "-x"});
  EXPECT_EQ(r.out, "2011-07-04 10:00:00\tb.jpg\n");
  // One line on standard error gives the count of ignored arguments and advice on quoting. The -t
  // among them does not touch, as the next check shows.
  EXPECT_EQ(r.err,
            "shottime: 3 arguments after the pattern were ignored; quote the pattern ('*.jpg') so "
            "that shottime expands it\n");
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2020, 1, 1));  // -t after the pattern: no touch
  // What the shell makes of an unquoted *.jpg.
  const run_result expanded = run({"-q", "A.JPG", "b.jpg"});
  // With the shell's expansion only the first name is the pattern, so only A.JPG is listed and the
  // singular wording is used for the one ignored argument.
  EXPECT_EQ(expanded.out, "2012-12-24 18:30:00\tA.JPG\n");
  EXPECT_EQ(expanded.err,
            "shottime: 1 argument after the pattern was ignored; quote the pattern ('*.jpg') so "
            "that shottime expands it\n");
  // With nothing after the pattern, standard error stays empty.
  EXPECT_EQ(run({"-q", "b.jpg"}).err, "");
}

TEST_F(cli, absolute_paths_are_patterns_and_short_slash_forms_options) {
  const run_result listed = run({"-l", "-q", dir / "*.jpg"});
  // With -l each path is printed as the pattern's folder part, absolute here, followed by the
  // found name.
  EXPECT_EQ(listed.out, "2012-12-24 18:30:00\t" + (dir / "A.JPG") + "\n" + "2011-07-04 10:00:00\t" +
                            (dir / "b.jpg") + "\n" + "2015-01-02 03:04:05\t" + (dir / "c.jpg") +
                            "\n");
  EXPECT_EQ(listed.exit_code, 0);
  // A path that begins with "/t" touches nothing: it is a path, not the option.
  mkdir((dir / "t").c_str(), 0755);
  write_photo(dir / "t/p.jpg", {date_time_original("2011:07:04 10:00:00")}, utc(2020, 1, 1));
  const run_result path = run({dir / "t/p.jpg"});
  EXPECT_EQ(path.out, "Displaying time-taken for " + (dir / "t/p.jpg") +
                          "\n\n2011-07-04 10:00:00\tp.jpg\n"
                          "\n1 files, time-taken available for 1 files\n");
  // The mod-time keeps the value 2020-01-01 set when the photo was written, because a path such as
  // ".../t/p.jpg" is not read as -t.
  EXPECT_EQ(mod_time_of(dir / "t/p.jpg"), utc(2020, 1, 1));
  // "/tq" is longer than two characters and so is taken as the pattern. The arguments after it are
  // ignored, and the message is printed even though -q was never read.
  EXPECT_EQ(run({"/tq", "-q", "b.jpg"}).out, "No /tq files found\n");
  EXPECT_EQ(run({"/t", "/q", "b.jpg"}).out, "2011-07-04 10:00:00\tb.jpg\n");
  // "/t" and "/q" are options, so b.jpg is touched to its time-taken read in UTC, which is 10:00
  // UTC.
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 10));
}

TEST_F(cli, no_match_says_so_with_exit_code_one_even_when_quiet) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"*.png"}, {"-q", "*.png"}, {"missing/*.jpg"}, {""}, {"sub/"}}) {
    const run_result r = run(args);
    // An empty pattern, a missing folder and a pattern ending in "/" all give the same message
    // with the pattern echoed. The message is printed despite -q, and the exit code is 1.
    EXPECT_EQ(r.out, "No " + args.back() + " files found\n");
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(cli, files_that_do_not_load_get_no_line_and_no_count) {
  mkdir((dir / "folder.jpg").c_str(), 0755);
  // notes.txt matches but does not load, so it gets no line and no count, and the run still exits
  // 0. A match that fails to load is not treated as "no files found".
  const run_result r = run({"*.txt"});
  EXPECT_EQ(r.out,
            "Displaying time-taken for *.txt\n\n"
            "\n0 files, time-taken available for 0 files\n");
  EXPECT_EQ(r.exit_code, 0);
  const run_result folder = run({"-q", "folder.*"});
  // The only match for "folder.*" is a folder. It yields no line, yet the exit code is 0, unlike a
  // pattern with no match at all.
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.exit_code, 0);
}

TEST_F(cli, star_matches_dot_entries_and_every_file_format_the_library_reads) {
  write_file(dir / "photo.png", with_exif(plain_jpeg(), {date_time("2010:01:01 00:00:01")}));
  write_file(dir / "real.png", image_in_format(FIF_PNG));
  set_times(dir / "real.png", utc(2001, 2, 3, 4, 5, 6), utc(2001, 2, 3, 4, 5, 6));
  const run_result r = run({"-q", "*"});
  // photo.png holds JPEG bytes with an EXIF date and is listed with its tag, so the format comes
  // from the content and not the extension. real.png is a real PNG and shows its mod-time, and
  // notes.txt is left out.
  EXPECT_EQ(r.out,
            "2012-12-24 18:30:00\tA.JPG\n"
            "2011-07-04 10:00:00\tb.jpg\n"
            "2015-01-02 03:04:05\tc.jpg\n"
            "2010-01-01 00:00:01\tphoto.png\n"
            "2001-02-03 04:05:06\treal.png\n");
}

TEST_F(cli, fast_mode_lists_exactly_what_the_full_decode_lists) {
  write_file(dir / "photo.png", with_exif(plain_jpeg(), {date_time("2010:01:01 00:00:01")}));
  write_file(dir / "real.png", image_in_format(FIF_PNG));
  write_file(dir / "scan.tif", tiff_with_date_time("2011:07:04 10:00:00"));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"*"}, {"-q", "*"}, {"-l", "*.jpg"}, {"*.txt"}, {"*.none"}}) {
    const run_result full = run(args);
    std::vector<std::string> fast_args = {"-f"};
    // -f goes first, and the remaining arguments stay in their original order.
    fast_args.insert(fast_args.end(), args.begin(), args.end());
    const run_result fast = run(fast_args);
    EXPECT_EQ(fast.out, full.out) << args[0];
    EXPECT_EQ(fast.exit_code, full.exit_code) << args[0];
  }
}

// The binary alone, without its reader module beside it: a listing of plain JPEGs with -f needs
// no image library at all, and a run that needs one says why it cannot read the photos.
TEST_F(cli, fast_listing_of_plain_jpegs_needs_no_image_library) {
  const temp_dir bin;
  const std::string alone = bin / "shottime";
  // The copy sits alone in a fresh folder, so nothing beside it can be loaded, and it is made
  // executable before it is run.
  write_file(alone, read_file(tool_binary()));
  ASSERT_EQ(chmod(alone.c_str(), 0755), 0);
  ASSERT_EQ(chmod(bin.path().c_str(), 0755), 0);
  const temp_dir photos;
  ASSERT_EQ(chmod(photos.path().c_str(), 0777), 0);
  write_photo(photos / "b.jpg", {date_time_original("2011:07:04 10:00:00")});
  write_photo(photos / "A.JPG", {date_time("2012:12:24 18:30:00")});
  // The previous value is saved so that it can be put back right after the two runs and before any
  // assertion. The test sets this variable just before run_tool so that the runs use the lone
  // copy.
  const char* before = std::getenv("SHOTTIME_TEST_BINARY");
  const std::string saved = before != nullptr ? before : "";
  setenv("SHOTTIME_TEST_BINARY", alone.c_str(), 1);
  const run_result fast = run_tool({"-q", "-f", "*.jpg"}, in_folder(photos.path(), "UTC"));
  const run_result full = run_tool({"-q", "*.jpg"}, in_folder(photos.path(), "UTC"));
  if (before != nullptr) {
    setenv("SHOTTIME_TEST_BINARY", saved.c_str(), 1);
  } else {
    unsetenv("SHOTTIME_TEST_BINARY");
  }
  EXPECT_EQ(fast.out, "2012-12-24 18:30:00\tA.JPG\n2011-07-04 10:00:00\tb.jpg\n");
  EXPECT_EQ(fast.err, "");
  EXPECT_EQ(fast.exit_code, 0);
  // Without the reader the full run prints no lines but still exits 0, with one general message
  // and one skip line for each file on standard error.
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find("shottime: cannot load the image reader: "), std::string::npos);
  EXPECT_NE(full.err.find("shottime: Skipped b.jpg: no process could be started to read it\n"),
            std::string::npos);
  EXPECT_EQ(full.exit_code, 0);
}

TEST_F(cli, fast_mode_lists_a_photo_with_damaged_image_data_silently) {
  const std::string photo =
      with_exif(noisy_jpeg(320, 240), {date_time_original("2022:05:01 12:00:00")});
  write_file(dir / "cut.jpg", photo.substr(0, photo.size() * 3 / 4));
  // A photo cut to three quarters of its size: the full decode prints the library's message before
  // the line, while -f reads only the header, which is intact, and prints just the line.
  EXPECT_EQ(run({"-q", "cut.jpg"}).out,
            "\n*** JPEG Format\nPremature end of JPEG file ***\n"
            "2022-05-01 12:00:00\tcut.jpg\n");
  EXPECT_EQ(run({"-q", "-f", "cut.jpg"}).out, "2022-05-01 12:00:00\tcut.jpg\n");
  // A photo whose header is damaged fails in both modes.
  write_file(dir / "head.jpg", photo.substr(0, 300));
  // Cut to 300 bytes, the header is incomplete, so -f still exits 0 but prints no line naming the
  // file.
  EXPECT_EQ(run({"-q", "-f", "head.jpg"}).exit_code, 0);
  EXPECT_EQ(run({"-q", "-f", "head.jpg"}).out.find("head.jpg"), std::string::npos);
}

TEST_F(cli, fast_mode_combines_with_other_options_in_any_order) {
  const std::string listed = "2011-07-04 10:00:00\tb.jpg\n";
  // -f, -q and -l give the same line in any order and in either prefix form.
  EXPECT_EQ(run({"-f", "-q", "-l", "b.jpg"}).out, listed);
  EXPECT_EQ(run({"-l", "/f", "-q", "b.jpg"}).out, listed);
  EXPECT_EQ(run({"-q", "-t", "-f", "b.jpg"}, "Europe/Berlin").out, listed);
  // 10:00 time-taken in Berlin summer time (UTC+2) becomes a mod-time of 08:00 UTC.
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 8));
  // Without -q the touch header and summary are shown. The photo already has the right mod-time,
  // yet it is counted as set.
  EXPECT_EQ(run({"-f", "-t", "b.jpg"}, "Europe/Berlin").out,
            "Changing mod-times to time-taken for b.jpg\n\n" + listed +
                "\n1 files, mod-time set to time-taken for 1 files\n");
}

// What the run says on standard error of a hostile file that crashes or hangs the library.
std::string failure_line(const hostile_file& file, int time_limit_seconds) {
  // A file that hangs is reported with the time limit in whole seconds. Any other effect is a
  // crash, reported with signal 6 for jpeg-xr.jpg and 11 for every other file.
  if (file.effect == hostile_effect::hang) {
    return "shottime: Skipped " + file.name + ": reading it took longer than " +
           std::to_string(time_limit_seconds) + " seconds\n";
  }
  return "shottime: Skipped " + file.name + ": the image library crashed reading it (signal " +
         (file.name == "jpeg-xr.jpg" ? "6" : "11") + ")\n";
}

TEST_F(cli, hostile_files_cost_one_line_each_and_never_the_run) {
  // hostile_files() provides the names, bytes, expected effects and, for the last one, the library
  // messages its decode prints.
  std::vector<hostile_file> hostile = hostile_files();
  if (SHOTTIME_SANITIZED != 0) {
    // Its overrun reads just past a buffer: under the sanitizers' allocator the bytes there are
    // mapped and the library reads garbage without faulting.
    std::erase_if(hostile, [](const hostile_file& file) { return file.name == "exif-header.jpg"; });
  }
  for (const hostile_file& file : hostile) {
    write_file(dir / file.name, file.bytes);
    // A mod-time of 2020-01-01 00:00 UTC shows as 01:00 in Berlin winter time, as in the
    // huge-frame.jpg line below.
    set_times(dir / file.name, utc(2020, 1, 1), utc(2020, 1, 1));
  }
  // A FIFO waits for ever for a writer when opened for reading the ordinary way.
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  run_setup setup = in_folder(dir.path(), "Europe/Berlin");
  // A limit of 4000 ms, so failure_line is called with 4 seconds below.
  setup.env = {"SHOTTIME_FILE_TIME_LIMIT_MS=4000",
               // The sanitizers' own handlers would turn a crash into an exit code.
               "ASAN_OPTIONS=handle_segv=0:handle_abort=0"};
  // The first run passes "-t" twice, which is a normal touch through the full decode. The second
  // is "-f -t", a touch from the headers alone.
  for (const char* mode : {"-t", "-f"}) {
    // b.jpg is rewritten with a 2020 mod-time before each run, so each run has a touch to make and
    // a count to report.
    write_photo(dir / "b.jpg", {date_time_original("2011:07:04 10:00:00")}, utc(2020, 1, 1));
    const run_result r = run_tool({mode, "-t", "*"}, setup);
    // Only the full decode prints the library's messages for the last hostile file. With -f its
    // header alone is read.
    const std::string huge_messages = mode == std::string("-t") ? hostile.back().messages : "";
    // Four files are counted (A.JPG, b.jpg, c.jpg and huge-frame.jpg) and two are touched. c.jpg
    // shows 03:04:05 UTC as 04:04:05 Berlin time. The FIFO and the files that fail give no line
    // and no count.
    EXPECT_EQ(r.out,
              "Changing mod-times to time-taken for *\n\n"
              "2012-12-24 18:30:00\tA.JPG\n"
              "2011-07-04 10:00:00\tb.jpg\n"
              "2015-01-02 04:04:05\tc.jpg\n" +
                  huge_messages + "2020-01-01 01:00:00\thuge-frame.jpg\n" +
                  "\n4 files, mod-time set to time-taken for 2 files\n")
        << mode;
    EXPECT_EQ(r.exit_code, 0);
    std::string expected_err;
    // The order of the expected error lines comes from this list, not from the vector. A name
    // removed under the sanitizers adds no line.
    for (const char* name : {"cut.xbm", "exif-count.jpg", "exif-header.jpg", "jpeg-xr.jpg"}) {
      for (const hostile_file& file : hostile) {
        if (file.name == name) {
          expected_err += failure_line(file, 4);
        }
      }
    }
    EXPECT_EQ(r.err, expected_err) << mode;
    EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 8)) << mode;
    // A file whose read crashed or hung is never touched, so its mod-time stays 2020-01-01.
    EXPECT_EQ(mod_time_of(dir / "exif-count.jpg"), utc(2020, 1, 1)) << mode;
  }
}

// What a full decode of `path` says, the way the tool decoded every photo before it read them at a
// smaller scale in workers: the library's messages, then the line, if the photo loads.
std::string full_decode_transcript(const std::string& path, const std::string& name) {
  // These results are shared with the timetaken code and carry over between loads, so they are
  // reset before each decode.
  library_messages.clear();
  time_taken_text[0] = '\0';
  time_taken_found = 0;
  // The type is detected from the content first, and only when that fails is it guessed from the
  // file name.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) {
    format = FreeImage_GetFIFFromFilename(path.c_str());
  }
  FIBITMAP* image = FreeImage_Load(format, path.c_str(), 0);
  std::string transcript = library_messages;
  if (image != nullptr) {
    read_time_taken(image);
    FreeImage_Unload(image);
    transcript +=
        std::string(time_taken_text[0] != '\0' ? time_taken_text : "2020-01-01 00:00:00") + "\t" +
        name + "\n";
  }
  return transcript;
}

TEST_F(cli, damaged_photos_say_what_a_full_decode_says) {
  // Library messages are routed to report_library_message, which fills library_messages for each
  // transcript.
  FreeImage_SetOutputMessage(report_library_message);
  temp_dir damaged;
  // A fixed seed makes the damaged bytes, and so the expected output, the same on every run.
  std::mt19937 random(7);
  const struct {
    const char* name;
    int flags;
    int bits_per_pixel;
  } kinds[] = {{"baseline", 0, 24},
               {"progressive", JPEG_PROGRESSIVE, 24},
               {"full-chroma", JPEG_SUBSAMPLING_444, 24},
               {"half-chroma", JPEG_SUBSAMPLING_422, 24},
               {"quarter-chroma", JPEG_SUBSAMPLING_411, 24},
               {"grey", 0, 8}};
  std::string expected;
  int count = 0;
  for (const auto& [kind, flags, bits] : kinds) {
    const std::string photo =
        with_exif(noisy_jpeg(200, 150, flags, bits), {date_time_original("2022:05:01 12:00:00")});
    std::vector<std::string> variants;
    // The cuts are at a quarter, at half, and with only the last two bytes removed.
    for (const std::size_t size : {photo.size() / 4, photo.size() / 2, photo.size() - 2}) {
      variants.push_back(photo.substr(0, size));  // cut short
    }
    for (int i = 0; i < 6; ++i) {
      std::string flipped = photo;  // bytes changed in the image data
      for (int j = 0; j < 1 + i % 3; ++j) {
        // 1 to 3 bytes are changed (1, 2, 3, 1, 2, 3 over the six variants) at offsets from size/3
        // up to size/3 + size*2/3 - 3. For a 9000-byte photo that is 3000 to 8997, so the last two
        // bytes are never touched.
        flipped[photo.size() / 3 + random() % (photo.size() * 2 / 3 - 2)] =
            static_cast<char>(random());
      }
      variants.push_back(flipped);
    }
    for (int i = 0; i < 4; ++i) {
      std::string tables = photo;  // a byte changed in the header: tables, frame, scan header
      // One byte is changed 5 to 44 bytes after the first place where the searched two-byte
      // sequence occurs.
      const std::size_t at = photo.find("\xFF\xC4") + 5 + random() % 40;
      tables[at] = static_cast<char>(random());
      variants.push_back(tables);
    }
    if (bits == 24) {
      // Only colour photos get this variant.
      variants.push_back(with_fractional_sampling(photo));  // refused by the colour decode
    }
    for (const std::string& bytes : variants) {
      char name[32];
      // Three-digit numbers make "*" list the files in the order they were made. count runs across
      // all kinds: each colour kind adds 14 files and grey adds 13, so the names go from 000 to
      // 082.
      std::snprintf(name, sizeof name, "%03d-%s.jpg", count++, kind);
      write_file(damaged / name, bytes);
      set_times(damaged / name, utc(2020, 1, 1), utc(2020, 1, 1));
      expected += full_decode_transcript(damaged / name, name);
    }
  }
  // With -q the standard output must be just the transcripts joined in order, and standard error
  // stays empty.
  const run_result r = run_tool({"-q", "*"}, in_folder(damaged.path()));
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST_F(cli, file_asking_for_gigabytes_gets_the_library_allocation_message) {
  if (SHOTTIME_SANITIZED != 0) {
    GTEST_SKIP() << "the sanitizers' builds run their workers without an address-space limit";
  }
  // 20000 x 20000 pixels of 16-bit RGBA: 3.2 GB, which a worker may not have.
  write_file(dir / "big.png", png_claiming(20000, 20000));
  const run_result r = run({"-q", "big.png"});
  // The library's allocation message is printed in its usual frame, the file gets no line, and the
  // exit code stays 0.
  EXPECT_EQ(
      r.out,
      "\n*** PNG Format\nDIB allocation failed, maybe caused by an invalid image size or by a "
      "lack of memory ***\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(cli, started_without_standard_streams_it_writes_into_no_file) {
  // The photo's bytes as SetUp wrote them. The loop rewrites b.jpg with the same arguments before
  // each run, so the file must still equal these bytes after the run.
  const std::string photo = read_file(dir / "b.jpg");
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
    write_photo(dir / "b.jpg", {date_time_original("2011:07:04 10:00:00")}, utc(2020, 1, 1));
    run_setup setup = in_folder(dir.path(), "Europe/Berlin");
    setup.closed = closed;
    // "extra" makes the run write to standard error as well, so a closed descriptor 2 is written
    // to too.
    const run_result r = run_tool({"-t", "*.jpg", "extra"}, setup);
    EXPECT_EQ(r.exit_code, 0) << closed.size();
    // With descriptors closed, a file the run opens could receive a low descriptor number. The
    // photo must come out unchanged while its touch still succeeds.
    EXPECT_EQ(read_file(dir / "b.jpg"), photo) << closed.size();
    EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 8)) << closed.size();
  }
}

TEST_F(cli, empty_tz_means_the_system_zone_as_unset_tz_does) {
  if (!can_fake_system_zone()) {
    GTEST_SKIP() << "giving a run a system zone of its own needs root";
  }
  run_setup setup = in_folder(dir.path());
  setup.system_zone = "/usr/share/zoneinfo/Australia/Sydney";
  setup.unset_tz = true;
  // c.jpg's mod-time of 03:04:05 UTC is 14:04:05 in Sydney summer time (UTC+11).
  const std::string in_sydney = "2015-01-02 14:04:05\tc.jpg\n";
  EXPECT_EQ(run_tool({"-q", "c.jpg"}, setup).out, in_sydney);
  setup.unset_tz = false;
  setup.tz = "";
  EXPECT_EQ(run_tool({"-q", "c.jpg"}, setup).out, in_sydney);
  // Touching too: 10:00 in Sydney's winter is midnight UTC.
  EXPECT_EQ(run_tool({"-q", "-t", "b.jpg"}, setup).out, "2011-07-04 10:00:00\tb.jpg\n");
  // Sydney is UTC+10 in July, so 10:00 there is 00:00 UTC.
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 0));
}

TEST_F(cli, lost_output_is_a_failure_but_every_file_is_done) {
  run_setup setup = in_folder(dir.path(), "Europe/Berlin");
  // Every write to /dev/full fails with "No space left on device".
  setup.output = "/dev/full";
  const run_result r = run_tool({"-t", "*.jpg"}, setup);
  // Lost output makes the exit code 1 and gives one line on standard error, yet both touches are
  // still done. A.JPG's 18:30 in Berlin winter time (UTC+1) is 17:30 UTC.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "shottime: error writing standard output: No space left on device\n");
  EXPECT_EQ(mod_time_of(dir / "A.JPG"), utc(2012, 12, 24, 17, 30));
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 8));
  // The usage text and a pattern that matches nothing are output too.
  EXPECT_EQ(run_tool({"-x"}, setup).exit_code, 1);
  EXPECT_EQ(run_tool({"*.png"}, setup).err,
            "shottime: error writing standard output: No space left on device\n");
}

TEST_F(cli, control_characters_in_names_and_tags_cannot_forge_lines_or_reach_the_terminal) {
  mkdir((dir / "odd").c_str(), 0755);
  // A name that, printed as it stands, would add a line with a false time.
  write_photo(dir / "odd/a\n1999-12-31 23:59:59\tforged.jpg",
              {date_time_original("2011:07:04 10:00:00")});
  write_photo(dir / "odd/\x1b]0;title\x07.jpg", {date_time_original("2011:07:04 10:00:00")});
  // A tag value with an escape sequence is no time-taken: the mod-time is shown instead.
  write_photo(dir / "odd/tag.jpg", {date_time_original("2011:07:04 10:00:00\x1b[2J")},
              utc(2020, 1, 1));
  write_photo(dir / "odd/caf\xC3\xA9.jpg", {date_time_original("2011:07:04 10:00:00")});
  const run_result r = run({"-l", "odd/*"});
  // Control bytes in names are printed as "?", while the high bytes of caf\xC3\xA9.jpg pass
  // through unchanged. The listing follows byte order, so the name starting with a control byte
  // comes first. Of the 4 files, 3 have a time-taken, and tag.jpg shows its mod-time.
  EXPECT_EQ(r.out,
            "Displaying time-taken for odd/*\n\n"
            "2011-07-04 10:00:00\todd/?]0;title?.jpg\n"
            "2011-07-04 10:00:00\todd/a?1999-12-31 23:59:59?forged.jpg\n"
            "2011-07-04 10:00:00\todd/caf\xC3\xA9.jpg\n"
            "2020-01-01 00:00:00\todd/tag.jpg\n"
            "\n4 files, time-taken available for 3 files\n");
  // The pattern echoed in the no-match message is masked the same way.
  EXPECT_EQ(run({"odd/\x1b[2J*.png"}).out, "No odd/?[2J*.png files found\n");
  // Where touching fails, the name is shown the same way.
  run_setup setup = in_folder(dir.path());
  // Run unprivileged with the file set read-only, the touch fails. The folder is made 0755 so the
  // run can still search it.
  setup.unprivileged = true;
  chmod(dir.path().c_str(), 0755);
  chmod((dir / "odd/a\n1999-12-31 23:59:59\tforged.jpg").c_str(), 0444);
  // With -q and no -l only the masked name appears, both in the line and in the failure message.
  EXPECT_EQ(run_tool({"-q", "-t", "odd/a*"}, setup).out,
            "2011-07-04 10:00:00\ta?1999-12-31 23:59:59?forged.jpg\n"
            "Unable to set mod-time of a?1999-12-31 23:59:59?forged.jpg\n");
}

TEST_F(cli, tiff_photo_leaves_standard_error_empty) {
  write_file(dir / "scan.tif", tiff_with_date_time("2011:07:04 10:00:00"));
  // A TIFF with a date tag is listed by that date with nothing printed on standard error.
  const run_result r = run({"-q", "*.tif"});
  EXPECT_EQ(r.out, "2011-07-04 10:00:00\tscan.tif\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(cli, long_paths_keep_the_folder_part_as_typed) {
  mkdir((dir / "trip").c_str(), 0755);
  mkdir((dir / "trip/day 1").c_str(), 0755);
  write_photo(dir / "trip/day 1/IMG_0001.JPG", {date_time_original("2019:08:01 07:00:00")});
  const run_result nested = run({"-l", "-q", "trip/day 1/*.jpg"});
  // -l prints the folder part exactly as typed, blank included.
  EXPECT_EQ(nested.out, "2019-08-01 07:00:00\ttrip/day 1/IMG_0001.JPG\n");
  mkdir((dir / "trip/day 2").c_str(), 0755);
  const run_result relative =
      run_tool({"-l", "-q", "../day 1/img_0001.jpg"}, in_folder(dir / "trip/day 2"));
  // The pattern's lower-case "img_0001.jpg" finds IMG_0001.JPG. The folder part stays as typed,
  // "../day 1/", and the name is printed as stored.
  EXPECT_EQ(relative.out, "2019-08-01 07:00:00\t../day 1/IMG_0001.JPG\n");
  const run_result short_form = run({"-q", "trip/day 1/*"});
  // Without -l only the found name is printed.
  EXPECT_EQ(short_form.out, "2019-08-01 07:00:00\tIMG_0001.JPG\n");
}

TEST_F(cli, awkward_names_are_reported_as_stored) {
  mkdir((dir / "odd").c_str(), 0755);
  for (const char* name : {"-dash.jpg", "with blank.jpg", "quote'\"s.jpg", "caf\xC3\xA9.jpg",
                           "star*name.jpg", "[x].jpg"}) {
    write_photo(dir / (std::string("odd/") + name), {date_time_original("2011:07:04 10:00:00")});
  }
  const run_result r = run({"-q", "odd/*"});
  // Names are printed exactly as stored, in byte order: "-" comes before "[", which comes before
  // lower-case letters.
  EXPECT_EQ(r.out,
            "2011-07-04 10:00:00\t-dash.jpg\n"
            "2011-07-04 10:00:00\t[x].jpg\n"
            "2011-07-04 10:00:00\tcaf\xC3\xA9.jpg\n"
            "2011-07-04 10:00:00\tquote'\"s.jpg\n"
            "2011-07-04 10:00:00\tstar*name.jpg\n"
            "2011-07-04 10:00:00\twith blank.jpg\n");
  // "[x]" is not a character set: only "*" and "?" are wildcards, so the pattern matches the file
  // of that name.
  EXPECT_EQ(run({"-q", "odd/[x].jpg"}).out, "2011-07-04 10:00:00\t[x].jpg\n");
  // A single "?" matches the two bytes \xC3\xA9 together.
  EXPECT_EQ(run({"-q", "odd/caf?.jpg"}).out, "2011-07-04 10:00:00\tcaf\xC3\xA9.jpg\n");
}

TEST_F(cli, damaged_photo_shows_the_library_message_and_no_line) {
  const std::string photo = with_exif(plain_jpeg(64, 64), {date_time("2011:07:04 10:00:00")});
  write_file(dir / "broken.jpg", photo.substr(0, photo.size() / 2));
  write_file(dir / "empty.jpg", "");
  const run_result r = run({"-q", "*.jpg"});
  // broken.jpg gives two library messages and no line, empty.jpg gives one, and c.jpg between them
  // still shows its mod-time. Messages go to standard output, in file order, framed by blank lines
  // and "***".
  EXPECT_EQ(r.out,
            "2012-12-24 18:30:00\tA.JPG\n"
            "2011-07-04 10:00:00\tb.jpg\n"
            "\n*** JPEG Format\nPremature end of JPEG file ***\n"
            "\n*** JPEG Format\nInvalid JPEG file structure: missing SOS marker ***\n"
            "2015-01-02 03:04:05\tc.jpg\n"
            "\n*** JPEG Format\nEmpty input file ***\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(cli, mod_time_renders_in_the_zone_of_the_run_in_summer_and_winter) {
  write_photo(dir / "summer.jpg", {}, utc(2021, 7, 1, 12, 0, 0));
  write_photo(dir / "winter.jpg", {}, utc(2021, 1, 15, 12, 0, 0));
  write_photo(dir / "early.jpg", {}, 1);
  struct zone_case {
    const char* tz;
    const char* summer;
    const char* winter;
  };
  for (const zone_case& z :
       {zone_case{"UTC", "2021-07-01 12:00:00", "2021-01-15 12:00:00"},
        zone_case{"Europe/Berlin", "2021-07-01 14:00:00", "2021-01-15 13:00:00"},
        zone_case{"America/New_York", "2021-07-01 08:00:00", "2021-01-15 07:00:00"},
        zone_case{"Australia/Sydney", "2021-07-01 22:00:00", "2021-01-15 23:00:00"}}) {
    // "*er.jpg" matches summer.jpg and winter.jpg but not early.jpg. Each zone is applied with its
    // own summer and winter offsets, for example Sydney +10 in July and +11 in January.
    const run_result r = run({"-q", "*er.jpg"}, z.tz);
    EXPECT_EQ(r.out, std::string(z.summer) + "\tsummer.jpg\n" + z.winter + "\twinter.jpg\n")
        << z.tz;
  }
  // One second after 1970 began in UTC is still 1969 in New York: no mod-time to show.
  EXPECT_EQ(run({"-q", "early.jpg"}, "America/New_York").out, "yyyy-mm-dd ??:??:??\tearly.jpg\n");
  // In UTC the same second is in 1970 and is shown.
  EXPECT_EQ(run({"-q", "early.jpg"}, "UTC").out, "1970-01-01 00:00:01\tearly.jpg\n");
}

TEST_F(cli, overlong_pattern_is_refused_not_cut) {
  const std::string pattern(512, 'x');
  const run_result r = run({pattern});
  // 512 characters is one more than the limit, so the run stops with exit code 1 and prints the
  // whole pattern rather than a cut one.
  EXPECT_EQ(r.out, "Pattern longer than 511 characters: " + pattern + "\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(cli, file_whose_path_would_overflow_is_skipped_with_a_message) {
  // A folder part of 300 bytes and names of 250 bytes: the path would need 550.
  std::string folder = "deep";
  mkdir((dir / folder).c_str(), 0755);
  for (int i = 0; i < 6; ++i) {
    folder += "/" + std::string(49, 'd');
    mkdir((dir / folder).c_str(), 0755);
  }
  const std::string long_name = std::string(246, 'n') + ".jpg";
  // The folder part is "deep" plus six "/" and 49-byte segments, 304 bytes in all, so this path
  // needs 304 + 1 + 250 = 555 bytes. short.jpg needs 314 bytes and fits.
  write_photo(dir / (folder + "/" + long_name), {date_time("2011:07:04 10:00:00")});
  write_photo(dir / (folder + "/short.jpg"), {date_time("2011:07:04 10:00:00")});
  const run_result r = run({"-q", folder + "/*.jpg"});
  // The skip message is printed despite -q, the other file is still listed, and the run exits 0.
  EXPECT_EQ(r.out, "Skipped " + long_name + ": its path would be longer than 511 characters\n" +
                       "2011-07-04 10:00:00\tshort.jpg\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(cli, touch_sets_mod_times_and_counts_them) {
  // Through the workers, and with -f through the descriptor each header was read from.
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "-t -f" : "-t");
    write_photo(dir / "b.jpg", {date_time_original("2011:07:04 10:00:00")}, utc(2020, 1, 1));
    write_photo(dir / "A.JPG", {date_time("2012:12:24 18:30:00")}, utc(2020, 1, 1));
    const std::vector<std::string> args = fast ? std::vector<std::string>{"-t", "-f", "*.jpg"}
                                               : std::vector<std::string>{"-t", "*.jpg"};
    const run_result r = run(args, "Europe/Berlin");
    EXPECT_EQ(r.out,
              "Changing mod-times to time-taken for *.jpg\n\n"
              "2012-12-24 18:30:00\tA.JPG\n"
              "2011-07-04 10:00:00\tb.jpg\n"
              "2015-01-02 04:04:05\tc.jpg\n"
              "\n3 files, mod-time set to time-taken for 2 files\n");
    EXPECT_EQ(r.exit_code, 0);
    // A.JPG's 18:30 in Berlin winter time (UTC+1) becomes 17:30 UTC, and b.jpg's 10:00 in summer
    // time (UTC+2) becomes 08:00 UTC.
    EXPECT_EQ(mod_time_of(dir / "A.JPG"), utc(2012, 12, 24, 17, 30));
    EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 8));
    EXPECT_EQ(mod_time_of(dir / "c.jpg"), utc(2015, 1, 2, 3, 4, 5));  // no time-taken: untouched
    // A second run finds every mod-time already right and changes nothing.
    EXPECT_EQ(run(args, "Europe/Berlin").out, r.out);
    EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 8));
    // Listing afterwards, the mod-time of a photo shows its time-taken.
    write_photo(dir / "b.jpg", {}, utc(2011, 7, 4, 8));
    // b.jpg is rewritten with no tag, so the line comes from the mod-time, which shows its former
    // time-taken again.
    EXPECT_EQ(run({"-q", "b.jpg"}, "Europe/Berlin").out, "2011-07-04 10:00:00\tb.jpg\n");
  }
}

TEST_F(cli, quiet_touch_prints_only_the_lines) {
  const run_result r = run({"/t", "-q", "-l", "b.jpg"}, "America/New_York");
  EXPECT_EQ(r.out, "2011-07-04 10:00:00\tb.jpg\n");
  // 10:00 in New York summer time (UTC-4) is 14:00 UTC. Only the line is printed.
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 14));
}

TEST_F(cli, touch_failure_is_said_and_not_counted) {
  write_photo(dir / "old.jpg", {date_time_original("1969:12:31 23:00:00")}, utc(2020, 1, 1));
  for (const char* name : {"A.JPG", "b.jpg", "c.jpg", "old.jpg"}) {
    // Read-only, and with the run unprivileged, every attempted touch fails.
    chmod((dir / name).c_str(), 0444);
  }
  run_setup setup = in_folder(dir.path(), "Australia/Sydney");
  setup.unprivileged = true;
  chmod(dir.path().c_str(), 0755);
  // Opened to be written, and with -f checked on the descriptor each header was read from.
  for (const auto& args : {std::vector<std::string>{"-t", "-l", "*.jpg"},
                           std::vector<std::string>{"-t", "-f", "-l", "*.jpg"}}) {
    SCOPED_TRACE(args[1]);
    const run_result r = run_tool(args, setup);
    // Each photo with a time-taken gets a failure line after its own line, and none is counted.
    // c.jpg has no time-taken, so no touch is tried and it shows its mod-time of 03:04:05 UTC as
    // 14:04:05 in Sydney.
    EXPECT_EQ(r.out,
              "Changing mod-times to time-taken for *.jpg\n\n"
              "2012-12-24 18:30:00\tA.JPG\n"
              "Unable to set mod-time of A.JPG\n"
              "2011-07-04 10:00:00\tb.jpg\n"
              "Unable to set mod-time of b.jpg\n"
              "2015-01-02 14:04:05\tc.jpg\n"
              "1969-12-31 23:00:00\told.jpg\n"
              "Unable to set mod-time of old.jpg\n"
              "\n4 files, mod-time set to time-taken for 0 files\n");
    EXPECT_EQ(r.exit_code, 0);
    // Both mod-times keep the value 2020-01-01 set when the photos were written.
    EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2020, 1, 1));
    EXPECT_EQ(mod_time_of(dir / "old.jpg"), utc(2020, 1, 1));
  }
}

// Without a display the chooser asks at the console; its answers come from standard input.
class console_chooser : public cli {
 protected:
  run_result choose(const std::vector<std::string>& args, const std::string& input) {
    run_setup setup = in_folder(dir.path());
    setup.input = input;
    // HOME points at the temporary folder, so the run cannot pick up the real home folder.
    setup.env = {"HOME=" + dir.path()};
    return run_tool(args, setup);
  }

  const std::string prompt =
      "Use the dialog box to choose file(s)\n"
      "You can use Ctrl+Click & Shift+Click to select multiple files\n"
      "Choose photos(s); use Ctrl+Click and/or Shift+Click for Multi-Select\n"
      "File name or pattern (empty line cancels): \n";
};

TEST_F(console_chooser, bare_run_asks_touch_question_and_pauses_at_the_end) {
  // The answers are the pattern, "n" to the touch question, and an empty line for the pause.
  const run_result r = choose({}, "*.jpg\nn\n\n");
  // The chosen pattern is shown with the current folder in front. Without -q the header and
  // summary come before the pause.
  EXPECT_EQ(r.out, prompt + "Processing...\n\n" +
                       "Change the mod-time(s) to the time-taken? (y/n): \n" +
                       "Displaying time-taken for " + dir.path() + "/*.jpg\n\n" +
                       "2012-12-24 18:30:00\tA.JPG\n"
                       "2011-07-04 10:00:00\tb.jpg\n"
                       "2015-01-02 03:04:05\tc.jpg\n"
                       "\n3 files, time-taken available for 2 files\n"
                       "Press Enter to continue . . . \n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2020, 1, 1));
}

TEST_F(console_chooser, yes_to_the_touch_question_touches) {
  // After "y" no input is left, yet the pause prompt is still printed and the run ends.
  const run_result r = choose({}, "b.jpg\ny\n");
  EXPECT_EQ(r.out, prompt + "Processing...\n\n" +
                       "Change the mod-time(s) to the time-taken? (y/n): \n" +
                       "Changing mod-times to time-taken for " + dir.path() + "/b.jpg\n\n" +
                       "2011-07-04 10:00:00\tb.jpg\n"
                       "\n1 files, mod-time set to time-taken for 1 files\n"
                       "Press Enter to continue . . . \n");
  // The run is in UTC, so 10:00 time-taken becomes 10:00 UTC.
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 10));
}

TEST_F(console_chooser, options_only_skip_the_question_and_the_pause) {
  const run_result r = choose({"-t", "-l"}, "b.jpg\n");
  // With options on the command line there is neither a question nor a pause. -l prints the full
  // path because the chosen pattern carries the folder.
  EXPECT_EQ(r.out, prompt + "Processing...\n\n" + "Changing mod-times to time-taken for " +
                       dir.path() + "/b.jpg\n\n" + "2011-07-04 10:00:00\t" + dir.path() +
                       "/b.jpg\n" + "\n1 files, mod-time set to time-taken for 1 files\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(mod_time_of(dir / "b.jpg"), utc(2011, 7, 4, 10));
}

TEST_F(console_chooser, nothing_found_pauses_and_asks_again_until_cancel) {
  for (const std::string& input : {std::string("*.png\n\n"), std::string("*.png\n\n\n")}) {
    const run_result r = choose({}, input);
    // After nothing is found the run pauses, consumes the next line, and asks again. An empty
    // answer then cancels, and any line left over is never read. "Canceled" has no newline after
    // it.
    EXPECT_EQ(r.out, prompt + "Processing...\n\n" + "No " + dir.path() + "/*.png files found\n" +
                         "Press Enter to continue . . . \n" + prompt + "Canceled");
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(console_chooser, cancel_ends_with_exit_code_one_and_no_pause) {
  for (const std::string& input : {std::string(""), std::string("\n"), std::string("\ny\n")}) {
    const run_result r = choose({}, input);
    // End of input and an empty line both cancel at once. The "y" after the empty line is never
    // read.
    EXPECT_EQ(r.out, prompt + "Canceled");
    EXPECT_EQ(r.exit_code, 1);
  }
  EXPECT_EQ(choose({"-q"}, "").out, prompt + "Canceled");
}

TEST_F(console_chooser, folder_whose_first_match_is_a_folder_is_refused_and_asked_again) {
  mkdir((dir / "trip").c_str(), 0755);
  mkdir((dir / "trip/album.jpg").c_str(), 0755);
  const run_result r = choose({"-q"}, "trip\ny\n\n");
  EXPECT_EQ(r.out, prompt + "Processing...\n\n" + "trip in a folder, not a file\n" +
                       "Did you mean " + dir.path() + "/trip/*.jpg? (y/n): \n" + dir.path() +
                       "/trip/*.jpg in a folder, not a file\n" +
                       "Press Enter to continue . . . \n" + prompt + "Canceled");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(console_chooser, folder_typed_is_offered_as_its_photos_whatever_its_permissions) {
  // On the second pass mkdir fails because trip exists, while it is still 0755 from the first
  // pass, so the photo is written before chmod makes the folder 0555.
  for (const mode_t mode : {0755, 0555}) {
    mkdir((dir / "trip").c_str(), 0755);
    write_photo(dir / "trip/IMG_0001.JPG", {date_time_original("2019:08:01 07:00:00")});
    chmod((dir / "trip").c_str(), mode);
    const run_result r = choose({"-q"}, "trip\ny\n");
    // A folder counts as a folder whatever its permissions, so the typed folder is offered as its
    // *.jpg and the photo is listed.
    EXPECT_EQ(r.out, prompt + "Processing...\n\n" + "trip in a folder, not a file\n" +
                         "Did you mean " + dir.path() + "/trip/*.jpg? (y/n): \n" +
                         "2019-08-01 07:00:00\tIMG_0001.JPG\n")
        << mode;
    EXPECT_EQ(r.exit_code, 0);
  }
}

// A stand-in zenity on PATH answers the chooser: FAKE_OUTPUT (printf escapes), exit FAKE_EXIT.
class zenity_chooser : public cli {
 protected:
  void SetUp() override {
    cli::SetUp();
    // The script prints FAKE_OUTPUT through printf, which turns its escapes into bytes, and exits
    // with FAKE_EXIT.
    write_file(bin / "zenity", "#!/bin/sh\nprintf \"$FAKE_OUTPUT\"\nexit \"$FAKE_EXIT\"\n");
    chmod((bin / "zenity").c_str(), 0755);
  }

  run_result choose(const std::string& output, const std::string& exit_code,
                    const std::string& input = "", const std::string& display = ":fake") {
    run_setup setup = in_folder(dir.path());
    setup.input = input;
    // bin comes first on PATH, so this script is found before any installed zenity. DISPLAY
    // defaults to ":fake".
    setup.env = {"PATH=" + bin.path() + ":/usr/bin:/bin", "DISPLAY=" + display,
                 "FAKE_OUTPUT=" + output, "FAKE_EXIT=" + exit_code, "HOME=" + dir.path()};
    return run_tool({"-q"}, setup);
  }

  // Only the two guidance lines come before the dialog. The console prompt lines appear only when
  // the console is asked.
  const std::string guidance =
      "Use the dialog box to choose file(s)\n"
      "You can use Ctrl+Click & Shift+Click to select multiple files\n";
  temp_dir bin;
};

TEST_F(zenity_chooser, a_chosen_name_is_that_file_never_a_pattern) {
  write_photo(dir / "p?.jpg", {date_time_original("2011:07:04 10:00:00")});
  write_photo(dir / "p1.jpg", {date_time_original("2012:01:01 00:00:00")});
  write_photo(dir / "a*.jpg", {date_time_original("2013:01:01 00:00:00")});
  // "\\n" reaches printf as an escape and ends the output with a newline. The name containing "?"
  // is found exactly, so p1.jpg is not listed.
  EXPECT_EQ(choose(dir / "p?.jpg\\n", "0").out,
            guidance + "Processing...\n\n2011-07-04 10:00:00\tp?.jpg\n");
  // Every name of a multi-selection too.
  EXPECT_EQ(choose(dir / "p?.jpg\\036" + dir / "a*.jpg\\n", "0").out,
            guidance + "Processing...\n\n2011-07-04 10:00:00\tp?.jpg\n" +
                "2013-01-01 00:00:00\ta*.jpg\n");
}

TEST_F(zenity_chooser, a_display_that_cannot_be_opened_falls_back_to_the_console) {
  // No X server answers on display 99: the dialog exits as a cancel would, yet the user never
  // saw it, so the console asks instead.
  const run_result r = choose("", "1", "b.jpg\n", ":99");
  // The console prompt follows the guidance, and the typed b.jpg is listed with exit code 0.
  EXPECT_EQ(r.out, guidance +
                       "Choose photos(s); use Ctrl+Click and/or Shift+Click for Multi-Select\n"
                       "File name or pattern (empty line cancels): \n"
                       "Processing...\n\n2011-07-04 10:00:00\tb.jpg\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(zenity_chooser, names_from_several_folders_are_the_files_chosen) {
  mkdir((dir / "A").c_str(), 0755);
  mkdir((dir / "A/sub").c_str(), 0755);
  write_photo(dir / "A/one.jpg", {date_time_original("2011:07:04 10:00:00")}, utc(2020, 1, 1));
  write_photo(dir / "A/sub/two.jpg", {date_time_original("2012:01:01 00:00:00")}, utc(2020, 1, 1));
  // A/two.jpg has a different date, so listing it instead of A/sub/two.jpg would show 1999.
  write_photo(dir / "A/two.jpg", {date_time_original("1999:01:01 00:00:00")}, utc(2020, 1, 1));
  const std::string one = dir / "A/one.jpg";
  const std::string two = dir / "A/sub/two.jpg";
  // Each name is printed relative to the folder A, so the second shows as "sub/two.jpg".
  EXPECT_EQ(choose(one + "\\036" + two + "\\n", "0").out,
            guidance + "Processing...\n\n2011-07-04 10:00:00\tone.jpg\n" +
                "2012-01-01 00:00:00\tsub/two.jpg\n");
  // In the reverse order the names are still printed relative to A, not to the first name's
  // folder.
  EXPECT_EQ(choose(two + "\\036" + one + "\\n", "0").out,
            guidance + "Processing...\n\n2012-01-01 00:00:00\tsub/two.jpg\n" +
                "2011-07-04 10:00:00\tone.jpg\n");
}

}  // namespace
