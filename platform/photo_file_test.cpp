#include "platform/photo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "fixtures.h"

namespace {

// A file larger than two windows, each byte telling its own position.
std::string numbered_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  return bytes;
}

// One step of a read script, done on the photo file and on a stdio stream alike.
struct step {
  long seek;  // where to seek first; -1 for no seek
  int origin;
  std::size_t length;  // then how much to read
};

TEST(photo_file, reads_and_seeks_as_a_stdio_stream_does) {
  temp_dir dir;
  const std::string bytes = numbered_bytes(150 * 1024 + 17);
  write_file(dir / "p.jpg", bytes);
  const step script[] = {
      {-1, SEEK_SET, 2},     {-1, SEEK_SET, 4096},      {0, SEEK_SET, 10},
      {65530, SEEK_SET, 20}, {-30, SEEK_CUR, 5},        {-10, SEEK_END, 100},
      {3, SEEK_SET, 200000}, {1000, SEEK_SET, 70000},   {0, SEEK_END, 1},
      {5, SEEK_END, 10},     {131070, SEEK_SET, 65536}, {12, SEEK_SET, 65536 * 2 + 3},
  };
  auto file = std::make_unique<photo_file>();
  ASSERT_EQ(open_photo((dir / "p.jpg").c_str(), *file), open_result::opened);
  FILE* stream = std::fopen((dir / "p.jpg").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  for (const step& s : script) {
    if (s.seek != -1 || s.origin != SEEK_SET) {
      EXPECT_EQ(seek_photo(*file, s.seek, s.origin), std::fseek(stream, s.seek, s.origin) == 0);
    }
    std::string got(s.length, '\0');
    std::string want(s.length, '\0');
    got.resize(read_photo(*file, got.data(), s.length));
    want.resize(std::fread(want.data(), 1, s.length, stream));
    EXPECT_EQ(got, want) << s.seek << " " << s.origin << " " << s.length;
    EXPECT_EQ(file->position, std::ftell(stream));
    // Reads at an offset, inside the window, across its edges or past the end, see the file's
    // bytes and leave the position alone.
    const int64_t size = static_cast<int64_t>(bytes.size());
    for (int64_t at : {int64_t{0}, file->window_start + 3, file->window_start + 4090,
                       file->position, size - 5}) {
      at = std::min(at, size);
      std::string part(300, '\0');
      part.resize(read_photo_at(*file, at, part.data(), part.size()));
      EXPECT_EQ(part, bytes.substr(static_cast<std::size_t>(at), 300)) << at;
    }
    EXPECT_EQ(file->position, std::ftell(stream));
  }
  // A position before the start is refused and the position stays.
  EXPECT_FALSE(seek_photo(*file, -1, SEEK_SET));
  EXPECT_FALSE(seek_photo(*file, -static_cast<long>(bytes.size()) - 1, SEEK_END));
  EXPECT_EQ(file->position, std::ftell(stream));
  std::fclose(stream);
  close_photo(*file);
}

TEST(photo_file, opens_only_regular_files_and_never_blocks) {
  temp_dir dir;
  write_file(dir / "p.jpg", "x");
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "folder.jpg").c_str(), 0755), 0);
  ASSERT_EQ(symlink("missing.jpg", (dir / "dangling.jpg").c_str()), 0);
  ASSERT_EQ(symlink("p.jpg", (dir / "link.jpg").c_str()), 0);
  struct kind_case {
    const char* name;
    open_result result;
  };
  for (const kind_case& c :
       {kind_case{"p.jpg", open_result::opened}, kind_case{"link.jpg", open_result::opened},
        kind_case{"pipe.jpg", open_result::special}, kind_case{"folder.jpg", open_result::special},
        kind_case{"/dev/null", open_result::special},
        kind_case{"dangling.jpg", open_result::failed},
        kind_case{"missing.jpg", open_result::failed}}) {
    auto file = std::make_unique<photo_file>();
    const std::string path = c.name[0] == '/' ? c.name : dir / c.name;
    EXPECT_EQ(open_photo(path.c_str(), *file), c.result) << c.name;
    EXPECT_EQ(file->descriptor != -1, c.result == open_result::opened) << c.name;
    close_photo(*file);
  }
}

}  // namespace
