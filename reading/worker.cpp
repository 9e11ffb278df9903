/*
 * Runs inside a worker process. The exported entry installs the library's message hook and then
 * loops: it reads bytes from the channel, decodes each complete request, reads that photo and
 * sends back the encoded answer. Loading leaves its results in shared globals (library_messages,
 * time_taken_found, time_taken_text), so each read clears them first.
 */
#include "reading/worker.h"

#include <unistd.h>

#include <new>

#include "common/bounded_copy.h"
#include "platform/worker_process.h"
#include "timetaken/load.h"

void read_photo_answer(const char* path, int flags, photo_answer& answer) {
  answer = photo_answer{};
  // Cleared for every photo, or the previous photo's messages and time-taken would carry over into
  // this answer.
  library_messages.clear();
  time_taken_found = 0;
  time_taken_text[0] = '\0';
  FIBITMAP* image = load_image(path, flags);
  if (image != nullptr) {
    answer.loaded = true;
    read_time_taken(image);
    FreeImage_Unload(image);
    answer.time_taken_found = time_taken_found;
    copy_bounded(answer.time_taken_text, time_taken_text);
  }
  answer.messages.swap(library_messages);
}

namespace {

// Where the library's C++ parts run out of memory: said by an exit code of its own, so that the
// run process can name the cause instead of reporting a crash.
[[noreturn]] void out_of_memory() {
  _exit(worker_out_of_memory);
}

}  // namespace

void serve_requests(int channel) {
  std::set_new_handler(out_of_memory);
  std::string incoming;
  std::string outgoing;
  photo_request request;
  photo_answer answer;
  char chunk[4096];
  for (;;) {
    const long n = receive_some(channel, chunk, sizeof chunk);
    if (n <= 0) {
      return;
    }
    incoming.append(chunk, static_cast<std::size_t>(n));
    std::size_t used = 0;
    decoded result;
    // One chunk may hold several requests or only part of one; a partial request stays in
    // `incoming` until more bytes arrive.
    while ((result = decode_request(incoming, request, used)) == decoded::complete) {
      incoming.erase(0, used);
      read_photo_answer(request.path.c_str(), request.flags, answer);
      outgoing.clear();
      encode_answer(answer, outgoing);
      if (!send_all(channel, outgoing.data(), outgoing.size())) {
        return;
      }
    }
    if (result == decoded::invalid) {
      return;
    }
  }
}

extern "C" __attribute__((visibility("default"))) void shottime_reader_serve(int channel) {
  FreeImage_SetOutputMessage(report_library_message);
  silence_library_chatter();
  serve_requests(channel);
}
