// Feeds arbitrary bytes, as a file named like a photo, through what a worker does with every file
// it is given: the loading, the EXIF scan and the encoding of its answer, which the run process's
// decoder must take back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reading/worker.h"
#include "timetaken/load.h"

namespace {

std::string input_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_SetOutputMessage(report_library_message);
  silence_library_chatter();
  char folder[] = "/tmp/shottime-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::abort();
  }
  input_path = std::string(folder) + "/input.jpg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(input_path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
  for (int flags : {0, FIF_LOAD_NOPIXELS}) {
    photo_answer answer;
    read_photo_answer(input_path.c_str(), flags, answer);
    std::string encoded;
    encode_answer(answer, encoded);
    photo_answer decoded_answer;
    std::size_t used = 0;
    if (decode_answer(encoded, decoded_answer, used) != decoded::complete ||
        used != encoded.size() || decoded_answer.messages != answer.messages ||
        std::string(decoded_answer.time_taken_text) != answer.time_taken_text) {
      std::abort();
    }
  }
  return 0;
}
