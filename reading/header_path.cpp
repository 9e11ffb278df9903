#include "reading/header_path.h"

#include <algorithm>
#include <memory>

#include "common/bounded_copy.h"
#include "platform/photo_file.h"
#include "timetaken/jpeg_header.h"

namespace {

// A page: what a header without a thumbnail takes. A camera's EXIF block with its thumbnail runs
// to tens of kilobytes, read in one more call once the markers say how far the header goes.
constexpr std::size_t first_read = 4096;
// Read past what the marker being read needs, so that the few small blocks after a large one
// come in the same call.
constexpr std::size_t read_ahead = 4096;

struct header_buffer {
  photo_file file;  // its window goes unused: the header is read straight into `bytes`
  unsigned char bytes[longest_jpeg_header];
};

header_buffer& buffer() {
  static const std::unique_ptr<header_buffer> held =
      std::make_unique_for_overwrite<header_buffer>();
  return *held;
}

// Reads the header of the open file, more as the markers ask, and judges it.
header_verdict judge_header(header_buffer& held) {
  const auto size = static_cast<std::size_t>(held.file.size);
  const std::size_t limit = std::min(size, longest_jpeg_header);
  std::size_t have = read_photo_at(held.file, 0, held.bytes, std::min(limit, first_read));
  for (;;) {
    std::size_t needed = 0;
    const header_verdict verdict = read_jpeg_header(held.bytes, have, needed);
    if (verdict != header_verdict::needs_more) {
      return verdict;
    }
    // A file cut short inside its header, or one that changed under us, is the library's.
    if (needed > limit || have < std::min(limit, first_read)) {
      return header_verdict::unsure;
    }
    const std::size_t want = std::min(limit, needed + read_ahead) - have;
    const std::size_t got =
        read_photo_at(held.file, static_cast<int64_t>(have), held.bytes + have, want);
    if (got != want) {
      return header_verdict::unsure;
    }
    have += got;
  }
}

}  // namespace

bool answer_from_header(const char* path, photo_answer& answer, int* keep_open) {
  if (keep_open != nullptr) {
    *keep_open = -1;
  }
  header_buffer& held = buffer();
  if (open_photo(path, held.file) != open_result::opened) {
    return false;
  }
  time_taken_found = 0;
  time_taken_text[0] = '\0';
  const header_verdict verdict = judge_header(held);
  if (verdict == header_verdict::answered && keep_open != nullptr) {
    *keep_open = held.file.descriptor;
    held.file.descriptor = -1;
  }
  close_photo(held.file);
  if (verdict != header_verdict::answered) {
    return false;
  }
  answer = photo_answer{};
  answer.loaded = true;
  answer.time_taken_found = time_taken_found;
  copy_bounded(answer.time_taken_text, time_taken_text);
  return true;
}
