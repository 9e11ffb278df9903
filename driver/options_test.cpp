/*
 * Table-driven checks of option parsing. Each letter is tried on freshly reset run state, so a
 * flag left from one case cannot leak into the next. The argument table pins the rule that a "/"
 * form is an option only at two characters or fewer.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include "driver/run.h"

namespace {

TEST(set_option, knows_three_lower_case_letters) {
  struct option_case {
    char letter;
    bool known;
    run_options after;
  };
  // Each run_options literal gives long_paths, quiet, touch and fast in that order, and an empty
  // one means no flag changed.
  const option_case cases[] = {
      {'l', true, {1, 0, 0, 0}}, {'q', true, {0, 1, 0, 0}}, {'t', true, {0, 0, 1, 0}},
      {'f', true, {0, 0, 0, 1}}, {'F', false, {}},          {'L', false, {}},
      {'T', false, {}},          {'\0', false, {}},         {'-', false, {}},
      {'x', false, {}},
  };
  for (const option_case& c : cases) {
    reset_run_state();
    EXPECT_EQ(set_option(c.letter), c.known) << c.letter;
    EXPECT_EQ(options.long_paths, c.after.long_paths);
    EXPECT_EQ(options.quiet, c.after.quiet);
    EXPECT_EQ(options.touch, c.after.touch);
    EXPECT_EQ(options.fast, c.after.fast);
  }
  reset_run_state();
}

TEST(is_option, begins_with_dash_or_is_a_short_slash_form) {
  struct option_case {
    const char* argument;
    bool option;
  };
  for (const option_case& c :
       {option_case{"-t", true}, option_case{"-", true}, option_case{"-long", true},
        option_case{"/t", true}, option_case{"/x", true}, option_case{"/", true},
        option_case{"/home/me/x.jpg", false}, option_case{"/tq", false},
        option_case{"/t/*.jpg", false}, option_case{"*.jpg", false}, option_case{"", false},
        option_case{"./-x.jpg", false}}) {
    EXPECT_EQ(is_option(c.argument), c.option) << c.argument;
  }
}

}  // namespace
