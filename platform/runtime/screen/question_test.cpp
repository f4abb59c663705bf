// Yes-or-no questions: where the text stands and how it is cut, the keys
// that answer and those that do not, and the screen once it is answered.
#include "screen/question.h"

#include <gtest/gtest.h>

#include "screen/screen_fixture.h"

namespace rt {
namespace {

class QuestionTest : public testing::ScreenTest {};

TEST_F(QuestionTest, KeysThatAnswer) {
  struct Case {
    const char* keys;
    Answer answer;
    int beeps;
  };
  const Case cases[] = {
      {"y", Answer::Yes, 0},
      {"Y", Answer::Yes, 0},
      {"n", Answer::No, 0},
      {"N", Answer::No, 0},
      {"Return x Escape n", Answer::No, 3},
      {"C-c", Answer::Interrupted, 0},
  };
  defer_interrupt();
  for (const Case& c : cases) {
    const int before = vt.beeps();
    vt.keys(c.keys);
    EXPECT_EQ(ask_yes_no("Replace it? (y/n)"), c.answer) << c.keys;
    EXPECT_EQ(vt.beeps() - before, c.beeps) << c.keys;
    EXPECT_EQ(vt.keys_left(), 0) << c.keys;
  }
}

TEST_F(QuestionTest, ALongQuestionIsCutAtBlanksAndEndsOnTheMessageLine) {
  display_at("what the screen held", 21, 1);
  message("Processing report... Please wait");
  const std::string text =
      "A return for 11/2026 was filed on 12/02/2026 by clerk (17 records). Is this an amended "
      "return? (y/n)";
  vt.check([&] {
    EXPECT_EQ(vt.line(21),
              "A return for 11/2026 was filed on 12/02/2026 by clerk (17 records). Is this an");
    EXPECT_EQ(vt.line(22), "amended return? (y/n)");
    EXPECT_EQ(vt.cursor().line, 22);
    EXPECT_EQ(vt.cursor().col, 23);
  });
  vt.keys("y");
  vt.check([&] {
    EXPECT_EQ(vt.line(21), "what the screen held");
    EXPECT_EQ(vt.line(22), "");
  });
  vt.keys("Escape");
  EXPECT_EQ(ask_yes_no(text), Answer::Yes);
  read_key();

  // A short one stands on the message line alone.
  vt.check([&] {
    EXPECT_EQ(vt.line(21), "what the screen held");
    EXPECT_EQ(vt.line(22), "Stop? (y/n)");
  });
  vt.keys("n");
  EXPECT_EQ(ask_yes_no("Stop? (y/n)"), Answer::No);
}

}  // namespace
}  // namespace rt
