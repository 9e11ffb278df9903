// Differential: for any bytes, the header path either declines or gives the answer the image
// library gives. Each input is written as a photo, answered from its header in this process, and
// read without pixels by a worker as every other photo is. Where the header path answers and the
// library reads the file, both must say it loaded and give the same time-taken. Where the library
// crashes or hangs on a file (in a thumbnail it decodes, say), it has no answer to compare; that
// the header path still answers is the point of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/photo_input.h"
#include "reading/header_path.h"
#include "reading/pool.h"
#include "timetaken/jpeg_header.h"

namespace {

std::string input_path;

[[noreturn]] void fail(const char* what, const photo_answer& header, const photo_answer& library) {
  std::fprintf(stderr, "%s: header path found %d \"%s\", library loaded %d, found %d \"%s\"\n",
               what, header.time_taken_found, header.time_taken_text, library.loaded ? 1 : 0,
               library.time_taken_found, library.time_taken_text);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input_path = start_photo_input();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The header reader alone, on exactly the bytes given: it must stay inside them.
  std::size_t needed = 0;
  read_jpeg_header(data, size, needed);

  write_photo_input(input_path, data, size);
  photo_answer header;
  if (!answer_from_header(input_path.c_str(), header)) {
    return 0;
  }
  submit_photo(input_path.c_str(), FIF_LOAD_NOPIXELS);
  photo_answer library;
  await_answer(library);
  if (library.outcome != reading_outcome::read) {
    return 0;
  }
  if (!library.loaded) {
    fail("the library did not load it", header, library);
  }
  if (header.time_taken_found != library.time_taken_found ||
      std::strcmp(header.time_taken_text, library.time_taken_text) != 0) {
    fail("different time-taken", header, library);
  }
  return 0;
}
