/*
 * Turns photo requests and answers into length-prefixed byte frames and back. The encoders append
 * to a string; the decoders read one frame from the front of the received bytes. A decoder reports
 * incomplete until the whole frame is there, so the caller can keep adding bytes and try again.
 * Each length and flag is checked against its bound before the decoder waits for the body, so a
 * bad header is rejected at once.
 */
#include "reading/answer.h"

#include <algorithm>
#include <cstring>

namespace {

// A request: flags (4 bytes), the path's length (4), the path. An answer: the messages' length
// (4), loaded (1), found (1), the time text's length (1), the messages, the text. Numbers are in
// the machine's own order: both ends are the same program on the same machine.
constexpr std::size_t request_head = 8;
// 4 bytes of messages length, then the loaded, found and text-length bytes: 4 + 1 + 1 + 1 = 7.
constexpr std::size_t answer_head = 7;

void put_u32(std::string& out, uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// memcpy allows any alignment; the caller must make sure that at + 4 is no more than bytes.size().
uint32_t get_u32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

}  // namespace

// Appends to `out` without clearing it; when it returns false, nothing has been appended.
bool encode_request(const photo_request& request, std::string& out) {
  if (request.path.size() > longest_request_path) {
    return false;
  }
  put_u32(out, static_cast<uint32_t>(request.flags));
  put_u32(out, static_cast<uint32_t>(request.path.size()));
  out += request.path;
  return true;
}

decoded decode_request(std::string_view bytes, photo_request& request, std::size_t& used) {
  if (bytes.size() < request_head) {
    return decoded::incomplete;
  }
  // The length is checked before the body is awaited: a length of 16 M is invalid right away
  // instead of waiting forever for bytes.
  const uint32_t length = get_u32(bytes, 4);
  if (length > longest_request_path) {
    return decoded::invalid;
  }
  if (bytes.size() < request_head + length) {
    return decoded::incomplete;
  }
  // `request` and `used` are changed only when the frame is complete.
  request.flags = static_cast<int32_t>(get_u32(bytes, 0));
  request.path.assign(bytes.substr(request_head, length));
  used = request_head + length;
  return decoded::complete;
}

void encode_answer(const photo_answer& answer, std::string& out) {
  const std::size_t messages = std::min(answer.messages.size(), most_message_bytes);
  // Stops at time_text_size - 1, so a buffer without a terminator still sends at most that many
  // characters.
  const std::size_t text = strnlen(answer.time_taken_text, time_text_size - 1);
  put_u32(out, static_cast<uint32_t>(messages));
  out += static_cast<char>(answer.loaded ? 1 : 0);
  out += static_cast<char>(answer.time_taken_found != 0 ? 1 : 0);
  out += static_cast<char>(text);
  out.append(answer.messages, 0, messages);
  out.append(answer.time_taken_text, text);
}

decoded decode_answer(std::string_view bytes, photo_answer& answer, std::size_t& used) {
  if (bytes.size() < answer_head) {
    return decoded::incomplete;
  }
  const uint32_t messages = get_u32(bytes, 0);
  const auto loaded = static_cast<unsigned char>(bytes[4]);
  const auto found = static_cast<unsigned char>(bytes[5]);
  const auto text = static_cast<unsigned char>(bytes[6]);
  // A text length equal to time_text_size is refused because the terminator written below needs
  // one more byte.
  if (messages > most_message_bytes || loaded > 1 || found > 1 || text >= time_text_size) {
    return decoded::invalid;
  }
  if (bytes.size() < answer_head + messages + text) {
    return decoded::incomplete;
  }
  // The reset also sets `outcome` back to read and `detail` to 0, because the frame does not carry
  // them.
  answer = photo_answer{};
  answer.loaded = loaded == 1;
  answer.time_taken_found = found;
  answer.messages.assign(bytes.substr(answer_head, messages));
  std::memcpy(answer.time_taken_text, bytes.data() + answer_head + messages, text);
  answer.time_taken_text[text] = '\0';
  used = answer_head + messages + text;
  return decoded::complete;
}
