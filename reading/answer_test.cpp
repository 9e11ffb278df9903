/*
 * Round-trips requests and answers through the codec. The tests check that every prefix of a frame
 * counts as incomplete, that a corrupted header byte makes the frame invalid, that the encoder
 * cuts fields to their bounds, and that an overlong request path is refused at both ends.
 */
#include "reading/answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

photo_answer sample_answer() {
  photo_answer answer;
  answer.loaded = true;
  answer.time_taken_found = 1;
  std::strcpy(answer.time_taken_text, "2011-07-04 10:00:00");
  answer.messages = "\n*** JPEG Format\nPremature end of JPEG file ***\n";
  return answer;
}

TEST(answer, round_trips_and_waits_for_every_byte) {
  std::string bytes;
  encode_answer(sample_answer(), bytes);
  encode_answer(photo_answer{}, bytes);
  photo_answer got;
  std::size_t used = 0;
  // The second, empty answer encodes to its 7-byte header alone, so the first answer spans
  // everything else.
  const std::size_t first_length = bytes.size() - 7;  // the empty answer is its header alone
  // This covers cuts shorter than the header too, cut 0 included.
  for (std::size_t cut = 0; cut < first_length; ++cut) {
    EXPECT_EQ(decode_answer(std::string_view(bytes).substr(0, cut), got, used), decoded::incomplete)
        << cut;
  }
  ASSERT_EQ(decode_answer(bytes, got, used), decoded::complete);
  EXPECT_EQ(used, first_length);
  EXPECT_TRUE(got.loaded);
  EXPECT_EQ(got.time_taken_found, 1);
  EXPECT_STREQ(got.time_taken_text, "2011-07-04 10:00:00");
  EXPECT_EQ(got.messages, sample_answer().messages);
  // `got` is reused, and decoding resets every field the first answer had set.
  ASSERT_EQ(decode_answer(std::string_view(bytes).substr(used), got, used), decoded::complete);
  EXPECT_FALSE(got.loaded);
  EXPECT_STREQ(got.time_taken_text, "");
  EXPECT_EQ(got.messages, "");
}

TEST(answer, refuses_fields_beyond_their_bounds_before_copying) {
  std::string good;
  encode_answer(sample_answer(), good);
  struct bad_case {
    std::size_t at;
    char value;
    const char* what;
  };
  // Each case changes one header byte of a good frame and leaves the body in place, so only the
  // bound check can make it invalid. On a little-endian machine byte 3 is the top byte of the
  // messages length, so '\x7F' makes it at least 0x7F000000.
  for (const bad_case& c :
       {bad_case{3, '\x7F', "messages over the bound"}, bad_case{4, 2, "loaded neither 0 nor 1"},
        bad_case{5, 9, "found neither 0 nor 1"}, bad_case{6, 32, "a time text of 32 characters"}}) {
    std::string bytes = good;
    bytes[c.at] = c.value;
    photo_answer got;
    std::size_t used = 0;
    EXPECT_EQ(decode_answer(bytes, got, used), decoded::invalid) << c.what;
  }
}

// The encoder must cut 1 MiB + 100 message bytes down to 1 MiB, and an unterminated text down to
// time_text_size - 1 characters.
TEST(answer, a_worker_never_sends_more_than_the_bound) {
  photo_answer answer;
  answer.messages.assign(most_message_bytes + 100, 'm');
  std::memset(answer.time_taken_text, '9', sizeof answer.time_taken_text);  // no terminator
  std::string bytes;
  encode_answer(answer, bytes);
  photo_answer got;
  std::size_t used = 0;
  ASSERT_EQ(decode_answer(bytes, got, used), decoded::complete);
  EXPECT_EQ(got.messages.size(), most_message_bytes);
  EXPECT_EQ(std::strlen(got.time_taken_text), time_text_size - 1);
}

TEST(request, round_trips_and_refuses_overlong_paths) {
  std::string bytes;
  ASSERT_TRUE(encode_request(photo_request{0x10000, "trip/IMG_0001.JPG"}, bytes));
  EXPECT_FALSE(encode_request(photo_request{0, std::string(longest_request_path + 1, 'x')}, bytes));
  photo_request got;
  std::size_t used = 0;
  // 10 bytes are the 8-byte head plus 2 of the path's 17, so the request is incomplete.
  EXPECT_EQ(decode_request(std::string_view(bytes).substr(0, 10), got, used), decoded::incomplete);
  ASSERT_EQ(decode_request(bytes, got, used), decoded::complete);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(got.flags, 0x10000);
  EXPECT_EQ(got.path, "trip/IMG_0001.JPG");
  // On a little-endian machine byte 7 is the path length's top byte: 17 becomes 0x01000011, which
  // is past 511 and so invalid even though the body is short.
  bytes[7] = 1;  // a length of 16 M
  EXPECT_EQ(decode_request(bytes, got, used), decoded::invalid);
}

}  // namespace
