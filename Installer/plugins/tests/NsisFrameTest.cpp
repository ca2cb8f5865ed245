// The plug-ins' stack routines against the installer's stack.
#include <gtest/gtest.h>

#include <string>

#include "NsisFrame.h"
#include "NsisStack.h"

namespace {

// Each test hands a stack built with 16 as its string size to the nsis routines through
// StoreFrame, then pushes on one side and reads back on the other to check number parsing, cutting
// and what an empty stack gives.
class NsisFrameTest : public ::testing::Test {
protected:
  void SetUp() override { nsis::StoreFrame(nullptr, stack.StringSize(), stack.Variables(), stack.Top()); }
  NsisStack stack{16};
};

TEST_F(NsisFrameTest, NumbersReadAsStreamExtractionReadsThem)
{
  struct Case {
    const char* text;
    int number;
  } cases[] = {{"12abc", 12}, {"abc", 0}, {"-5", -5}, {"  42", 42}, {"+7x", 7}, {"", 0}};
  for (const Case& c : cases) {
    stack.Push(c.text);
    EXPECT_EQ(nsis::PopNumber(), c.number) << c.text;
  }
  EXPECT_EQ(nsis::PopNumber(), 0) << "an empty stack reads as 0";
  EXPECT_EQ(nsis::PopString(), "") << "and as the empty text";
  // A pop from an empty stack returns 1 and must leave the caller's buffer as it was.
  char buffer[16] = "untouched";
  EXPECT_EQ(nsis::PopText(buffer), 1);
  EXPECT_STREQ(buffer, "untouched");
}

TEST_F(NsisFrameTest, PushedTextsAreCutToTheStringSize)
{
  nsis::PushNumber(-1);
  nsis::PushText("0123456789abcdef");  // 16 characters: one too many
  nsis::PushText("0123456789abcde");   // 15: fits
  EXPECT_EQ(stack.Texts(), (std::vector<std::string>{"0123456789abcde", "0123456789abcde", "-1"}));
  EXPECT_EQ(nsis::PopString(), "0123456789abcde");
  // With null stored as the stack, push and pop do nothing, so the three entries less the one
  // popped above still count 2.
  nsis::StoreFrame(nullptr, 16, nullptr, nullptr);
  nsis::PushText("lost");  // no stack known: nothing happens
  EXPECT_EQ(nsis::PopText(nullptr), 1);
  EXPECT_EQ(stack.Size(), 2u);
}

}  // namespace
