// Feeds arbitrary bytes, as a file named like a photo, through what the tool does with every file:
// a worker loads it, scans its EXIF and answers; the run process checks and decodes the answer.
// FreeImage's own crashes and hangs on hostile files are contained by the worker, as in the tool,
// and are not failures here. What is: a worker stopped by the sanitizers (an error in this
// project's code inside the worker ends it with an exit code, never a signal), an answer that
// breaks the protocol, or an answer that is not a time text the scan could have produced. And,
// for a JPEG, a default decode (which leaves the colour out where it judges that changes nothing)
// that says anything other than the colour decode says.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/photo_input.h"
#include "reading/pool.h"
#include "timetaken/time_taken.h"

namespace {

std::string input_path;

bool acceptable(const photo_answer& answer) {
  switch (answer.outcome) {
    case reading_outcome::read:
      return answer.loaded || (answer.time_taken_found == 0 && answer.time_taken_text[0] == '\0');
    case reading_outcome::crashed:
      return answer.crashed_by_signal;
    case reading_outcome::timed_out:
    case reading_outcome::out_of_memory:
      return true;
    case reading_outcome::garbled:
    case reading_outcome::not_started:
      return false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input_path = start_photo_input();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_photo_input(input_path, data, size);
  const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  // JPEG_FAST names the library's own default decode, colour and all.
  const int flag_sets[] = {0, FIF_LOAD_NOPIXELS, JPEG_FAST};
  photo_answer by_default;
  for (int flags : std::span(flag_sets, jpeg ? 3 : 2)) {
    submit_photo(input_path.c_str(), flags);
    photo_answer answer;
    await_answer(answer);
    if (!acceptable(answer)) {
      std::fprintf(stderr, "unacceptable answer: outcome %d, detail %d\n",
                   static_cast<int>(answer.outcome), answer.detail);
      std::abort();
    }
    if (flags == 0) {
      by_default = answer;
    } else if (flags == JPEG_FAST && by_default.outcome == reading_outcome::read &&
               answer.outcome == reading_outcome::read &&
               (by_default.loaded != answer.loaded || by_default.messages != answer.messages ||
                std::strcmp(by_default.time_taken_text, answer.time_taken_text) != 0)) {
      std::fprintf(stderr, "the default decode says\n%s\nthe colour decode says\n%s\n",
                   by_default.messages.c_str(), answer.messages.c_str());
      std::abort();
    }
  }
  return 0;
}
