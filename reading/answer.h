#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "timetaken/time_taken.h"

/// Longest path a request carries: the run's paths hold at most 511 characters.
inline constexpr std::size_t longest_request_path = 511;

/// Most bytes of library messages one answer may carry. The library's messages are a line or two
/// each; a worker that sends more is treated as having failed on that file.
inline constexpr std::size_t most_message_bytes = std::size_t{1} << 20;

/// What the run process asks of a worker: read the photo at `path` with `flags`.
struct photo_request {
  int32_t flags = 0;
  std::string path;
};

/// How reading one photo ended.
enum class reading_outcome : uint8_t {
  read,           ///< the worker answered; the fields below hold its answer
  crashed,        ///< the worker died on the file (`detail`: the signal, or the exit code)
  timed_out,      ///< the file took longer than the time limit (`detail`: the limit in seconds)
  out_of_memory,  ///< the file needed more memory than a worker may have (`detail`: in MiB)
  garbled,        ///< the worker's answer broke the protocol's bounds
  not_started,    ///< no worker process could be started for it
};

/// Everything the report needs of one photo.
struct photo_answer {
  reading_outcome outcome = reading_outcome::read;
  int32_t detail = 0;
  bool crashed_by_signal = false;  ///< for `crashed`: whether `detail` is a signal number
  bool loaded = false;             ///< the library loaded it: the file gets a line
  int32_t time_taken_found = 0;
  char time_taken_text[time_text_size] = {};
  std::string messages;  ///< the framed library messages, in the order they were emitted
};

/// What decoding found at the front of a stream of bytes.
enum class decoded { complete, incomplete, invalid };

/// Appends the encoded `request` to `out`; false when its path is too long to send.
bool encode_request(const photo_request& request, std::string& out);

/// Decodes one request from the front of `bytes`, setting `used` to its length when complete.
decoded decode_request(std::string_view bytes, photo_request& request, std::size_t& used);

/// Appends the encoded `answer` (its read fields) to `out`; messages past the bound are cut.
void encode_answer(const photo_answer& answer, std::string& out);

/// Decodes one answer from the front of `bytes`, checking every length against its bound before
/// copying, and setting `used` to its length when complete.
decoded decode_answer(std::string_view bytes, photo_answer& answer, std::size_t& used);
