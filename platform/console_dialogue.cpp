#include "platform/console_dialogue.h"

#include <cstdio>

#include "platform/console.h"

bool ask_yes_no(const char* prompt) {
  std::fputs(prompt, stdout);
  flush_output();
  // Each answer is dead once its question is answered: nothing keeps it.
  char answer[answer_buffer_size];
  const bool got_line = read_console_line(answer, sizeof answer);
  const bool yes = got_line && (answer[0] == 'y' || answer[0] == 'Y');
  std::fputs("\n", stdout);
  return yes;
}

void pause_console() {
  wait_for_user();
}
