/*
 * Checks how load_image picks a decoder and what the image library reports through the
 * report_library_message hook, which appends each message, framed with its format's name, to the
 * shared library_messages text. Each load clears that text first and reads it afterwards, so every
 * check sees only the messages of its own load. The cases cover content that contradicts the file
 * name, unknown content, a damaged JPEG, many JPEG encodings, and paths that are pipes or folders.
 */
#include "timetaken/load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fixtures.h"

namespace {

TEST(report_library_message, frames_the_message_with_the_format_name) {
  library_messages.clear();
  report_library_message(FIF_JPEG, "Something\nwent wrong");
  // A code with no plugin behind it, still within the range the enum can hold.
  report_library_message(static_cast<FREE_IMAGE_FORMAT>(50), "odd");
  report_library_message(FIF_UNKNOWN, "none");
  EXPECT_EQ(library_messages,
            "\n*** JPEG Format\nSomething\nwent wrong ***\n"
            "\n*** Unknown Format\nodd ***\n"
            "\n*** Unknown Format\nnone ***\n");
}

class load_image_test : public ::testing::Test {
 protected:
  // Installed before every test so that library messages reach library_messages instead of the
  // library's own output.
  void SetUp() override { FreeImage_SetOutputMessage(report_library_message); }

  // Loads `path` and returns its bits per pixel, or -2 when nothing loaded; `out` receives the
  // library's messages meanwhile.
  int load(const std::string& path, std::string& out, int flags = 0) {
    // Cleared here so that `out` holds this load's messages alone, not those of an earlier load in
    // the same test.
    library_messages.clear();
    FIBITMAP* image = load_image(path.c_str(), flags);
    out = library_messages;
    if (image == nullptr) {
      return -2;
    }
    const int bpp = static_cast<int>(FreeImage_GetBPP(image));
    // Each loaded image is released at once, so repeated loads in one test keep no bitmaps alive.
    FreeImage_Unload(image);
    return bpp;
  }

  temp_dir dir;
};

TEST_F(load_image_test, content_decides_over_the_name) {
  write_file(dir / "photo.png", plain_jpeg());
  // Each file's name names the other file's format, so only its content can pick the decoder.
  write_file(dir / "image.jpg", image_in_format(FIF_PNG));
  std::string out;
  EXPECT_EQ(load(dir / "photo.png", out), 8);  // read as a JPEG: in grey, as nobody looks
  EXPECT_EQ(out, "");
  EXPECT_EQ(load(dir / "image.jpg", out), 24);
  EXPECT_EQ(out, "");
}

TEST_F(load_image_test, unknown_content_and_name_yield_null_silently) {
  write_file(dir / "notes.txt", "hello");
  write_file(dir / "noext", "hello");
  std::string out;
  EXPECT_EQ(load(dir / "notes.txt", out), -2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(load(dir / "noext", out), -2);
  EXPECT_EQ(out, "");
}

TEST_F(load_image_test, damaged_photo_named_jpg_reports_through_the_hook) {
  // Starts with the JPEG start-of-image marker, so the JPEG decoder is chosen and then fails on
  // the bytes that follow.
  write_file(dir / "bad.jpg", "\xFF\xD8\xFF garbage");
  std::string out;
  EXPECT_EQ(load(dir / "bad.jpg", out), -2);
  // rfind with position 0 only matches at the start, so this checks that the report opens with the
  // JPEG frame.
  EXPECT_EQ(out.rfind("\n*** JPEG Format\n", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 5), " ***\n");
}

TEST_F(load_image_test, default_decode_leaves_the_colour_out_only_where_that_changes_nothing) {
  const std::string photo = noisy_jpeg(64, 48);
  std::string flipped = photo;  // bytes changed in the image data
  // XOR with 0x5A changes three bytes inside the data: at the middle, at two thirds, and 40 bytes
  // before the end.
  for (const std::size_t at : {photo.size() / 2, photo.size() * 2 / 3, photo.size() - 40}) {
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
  }
  struct kind {
    const char* name;
    std::string bytes;
    int default_bits;  // what the default decode gives: 8 for greyscale, -2 for nothing
  };
  const kind kinds[] = {
      {"4:2:0", photo, 8},
      {"4:2:2", noisy_jpeg(64, 48, JPEG_SUBSAMPLING_422), 8},
      {"4:4:4", noisy_jpeg(64, 48, JPEG_SUBSAMPLING_444), 8},
      {"4:1:1", noisy_jpeg(64, 48, JPEG_SUBSAMPLING_411), 8},
      {"progressive", noisy_jpeg(64, 48, JPEG_PROGRESSIVE), 8},
      {"optimised tables", noisy_jpeg(64, 48, JPEG_OPTIMIZE), 8},
      {"grey", noisy_jpeg(64, 48, 0, 8), 8},
      {"cut short", photo.substr(0, photo.size() / 2), 8},
      {"flipped", flipped, 8},
      {"fractional sampling", with_fractional_sampling(noisy_jpeg(64, 48, JPEG_SUBSAMPLING_444)),
       -2},
  };
  for (const kind& k : kinds) {
    write_file(dir / "p.jpg", k.bytes);
    std::string by_default;
    std::string in_colour;
    EXPECT_EQ(load(dir / "p.jpg", by_default), k.default_bits) << k.name;
    // JPEG_FAST names the library's own default decode, colour and all.
    const int colour_bits = load(dir / "p.jpg", in_colour, JPEG_FAST);
    // Only failure is compared here, not bit depth, because this decode keeps the colour.
    EXPECT_EQ(colour_bits == -2, k.default_bits == -2) << k.name;
    // The default decode must report exactly what the library's own decode reports, for damaged
    // input too.
    EXPECT_EQ(by_default, in_colour) << k.name;
  }
  // The loop's last kind leaves the fractional-sampling file at p.jpg, so this load shows why that
  // kind fails.
  std::string out;
  load(dir / "p.jpg", out);
  EXPECT_NE(out.find("Fractional sampling not implemented yet"), std::string::npos) << out;
}

TEST_F(load_image_test, folders_and_special_files_are_never_opened) {
  // ASSERT ends the test if the pipe or folder cannot be made, since the later checks would then
  // test nothing.
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "folder.jpg").c_str(), 0755), 0);
  std::string out;
  EXPECT_EQ(load(dir / "pipe.jpg", out), -2);  // would block for ever if opened
  EXPECT_EQ(out, "");
  EXPECT_EQ(load(dir / "folder.jpg", out), -2);
  EXPECT_EQ(out, "");
}

}  // namespace
