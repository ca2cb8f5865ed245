// The fatal assertion handler, the log channel and the text utilities.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>

#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "utility/TLogFile.h"

#include <podofo/podofo.h>
#include "standin/MessageBoxScript.h"
#include "standin/path.h"

namespace {

using win::user::MessageBoxScript;

class TextUtilsTest : public ToolkitTest {};

TEST_F(TextUtilsTest, TheTestHandlerGetsExpressionFileAndLine)
{
  // ExpectFatal hands back what the handler was given, so the tests can check a fatal path and
  // carry on.
  const FatalAssertionFailure failure = ExpectFatal([] { ReportFatalAssertion("x > 0", "Foo", 12); });
  EXPECT_EQ(failure.expression, "x > 0");
  EXPECT_EQ(failure.file, "Foo");
  EXPECT_EQ(failure.line, 12);
}

// The default handler shows its box (answered here) and ends with code 1.
TEST(FatalAssertionDeathTest, TheDefaultHandlerShowsTheBoxAndExitsWithOne)
{
  // In this style the child process starts the test program afresh and runs up to this statement,
  // instead of continuing in a forked copy of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        MessageBoxScript::Reset();
        MessageBoxScript::QueueAnswer(IDOK);
        SetFatalAssertionHandler(nullptr);
        std::atexit([] {
          // ReportFatalAssertion does not come back, so the box can only be examined on the way
          // out of the process. The parent sees nothing of the child's memory, just its exit code
          // and its standard error.
          const auto asked = MessageBoxScript::Asked();
          // What the box said goes to standard error for the parent to match.
          if (asked.size() == 1) {
            // The line breaks become bars so that the whole message stays on one line for the
            // pattern below. Dropping the high byte is enough for the plain ASCII text expected.
            std::string text;
            for (char16_t c : asked[0].text)
              text += c == u'\n' ? '|' : static_cast<char>(c);
            std::string caption;
            for (char16_t c : asked[0].caption)
              caption += static_cast<char>(c);
            std::fprintf(stderr, "box[%s][%s][%u]\n", caption.c_str(), text.c_str(), asked[0].type);
          }
        });
        ReportFatalAssertion("x > 0", "Foo", 12);
      },
      ::testing::ExitedWithCode(1),
      "box\\[Unrecoverable error\\]\\[x > 0\\|File: Foo\\|Line: 12\\|Application will be closed\\]\\[16\\]");
}

TEST_F(TextUtilsTest, ResourceStringsComeFromTheLanguageLibraryAndAMissingOneIsFatal)
{
  EXPECT_EQ(LoadResourceString(IDS_TEST_GREETING), CString(u"Hello, instrument"));
  EXPECT_EQ(LoadResourceString(61339), CString(u"EN"));
  // The expression is the text of the check that failed inside LoadResourceString, so rewording
  // that check changes this expectation.
  EXPECT_EQ(ExpectFatal([] { LoadResourceString(40999); }).expression, "result.LoadString(resourceId)");
}

TEST_F(TextUtilsTest, SplitKeepsEmptyPieces)
{
  struct Case {
    const char16_t* text;
    std::vector<CString> pieces;
  };
  // The number of pieces is the number of separators plus one: "a,b," has two commas and gives
  // three pieces. Empty text therefore gives one empty piece, not an empty list.
  const Case cases[] = {
      {u"", {u""}},
      {u"abc", {u"abc"}},
      {u"a,b,", {u"a", u"b", u""}},
      {u",a,,b", {u"", u"a", u"", u"b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitString(c.text, u','), c.pieces);
}

TEST_F(TextUtilsTest, JoinOverForwardAndReversedRanges)
{
  const std::vector<CString> abc{u"a", u"b", u"c"};
  EXPECT_EQ(JoinStrings(abc.begin(), abc.end(), u", "), CString(u"a, b, c"));
  // Reverse iterators work as well as forward ones. A null separator joins without anything
  // between, and an empty range gives empty text.
  EXPECT_EQ(JoinStrings(abc.rbegin(), abc.rend(), u"/"), CString(u"c/b/a"));
  EXPECT_EQ(JoinStrings(abc.begin(), abc.end(), nullptr), CString(u"abc"));
  EXPECT_EQ(JoinStrings(abc.begin(), abc.begin() + 1, u", "), CString(u"a"));
  EXPECT_EQ(JoinStrings(abc.begin(), abc.begin(), u", "), CString(u""));
  // A range given the wrong way round is caught before it is walked. The comparison with <= needs
  // random access iterators, so a list's iterators would not do.
  EXPECT_EQ(ExpectFatal([&] { JoinStrings(abc.end(), abc.begin(), u","); }).expression, "begin <= end");
}

TEST_F(TextUtilsTest, EndsWithIsCaseSensitive)
{
  EXPECT_TRUE(EndsWith(u"trace.sor", u".sor"));
  EXPECT_FALSE(EndsWith(u"trace.SOR", u".sor"));
  // Text shorter than the ending must be refused without reading before its start.
  EXPECT_FALSE(EndsWith(u"or", u".sor"));
  EXPECT_TRUE(EndsWith(u"", u""));
  EXPECT_TRUE(EndsWith(u"x", u""));
}

TEST_F(TextUtilsTest, NarrowTextOfThe1251PageAndNoneForWhatItCannotHold)
{
  EXPECT_EQ(WideToStdString(u""), std::string());
  EXPECT_EQ(WideToStdString(u"Data\\a.sor"), std::string("Data\\a.sor"));
  // In this page each Cyrillic letter takes one byte: U+0422 becomes D2 and U+0440 becomes F0.
  EXPECT_EQ(CStringToStdString(u"\u0422\u0440"), std::string("\xD2\xF0"));
  // A name written elsewhere (Chinese, an emoji): the caller's unreadable
  // file path, not the end of the program.
  EXPECT_EQ(WideToStdString(u"\u6587\u4EF6.sor"), std::nullopt);
  // The first letter could be converted, yet the result is none: text is converted whole or not at
  // all.
  EXPECT_EQ(CStringToStdString(u"a\U0001F600"), std::nullopt);
}

TEST_F(TextUtilsTest, Utf8RoundTrip)
{
  EXPECT_EQ(Utf8ToWideString(""), std::u16string());
  EXPECT_EQ(WideToUtf8String(u""), std::string());
  EXPECT_EQ(Utf8ToWideString("\xD0\xBA\xD0\xBC"), std::u16string(u"\u043A\u043C"));
  // The emoji is a surrogate pair, two UTF-16 units, and must become one sequence of four bytes.
  // Converting each half by itself would give invalid UTF-8.
  EXPECT_EQ(WideToUtf8String(u"\u043A\u043C \U0001F600"), std::string("\xD0\xBA\xD0\xBC \xF0\x9F\x98\x80"));
}

TEST_F(TextUtilsTest, LogMessageWritesAUserRecordAndANullLogIsFatal)
{
  // The log is a global pointer, so it is set to null here whatever ran before.
  LogFile = nullptr;
  EXPECT_EQ(ExpectFatal([] { LogMessage("a", "b"); }).expression, "LogFile");
  EXPECT_EQ(ExpectFatal([] { GetLogFile(); }).expression, "LogFile");
  const auto path = std::filesystem::temp_directory_path() / "toolkit_log_test.log";
  {
    // The log takes a narrow Windows path, while the checks below open the same file by its native
    // path; the conversion between them can fail and is checked first.
    const std::u16string windowsPath = win::ToWindowsPath(path);
    const auto narrowPath = WideToStdString(windowsPath);
    ASSERT_TRUE(narrowPath.has_value());
    TLogFile log(narrowPath->c_str(), true, 0);
    LogFile = &log;
    EXPECT_EQ(GetLogFile(), &log);
    LogMessage("Started", "toolkit");
    // Cleared before the local log is destroyed, or the global would point at a dead object. The
    // end of the block also closes the file, so the reading below sees all that was written.
    LogFile = nullptr;
  }
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find("Started"), std::string::npos) << content.str();
  EXPECT_NE(content.str().find("toolkit"), std::string::npos);
  EXPECT_NE(content.str().find("U M"), std::string::npos) << content.str();
  std::filesystem::remove(path);
}

TEST_F(TextUtilsTest, ThePdfLibraryLogsNothingOnceTheNullCallbackIsIn)
{
  InstallNullLoggingCallback();
  InstallNullLoggingCallback();  // the first one is deleted, not leaked
  // Capturing starts after both installations, so it covers just the library's own message.
  testing::internal::CaptureStderr();
  PoDoFo::PdfError::LogMessage(PoDoFo::eLogSeverity_Error, "%s", "should not be seen");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TextUtilsTest, LengthUnitNameFromItsUtf8Name)
{
  TLenUnit unit;
  unit.SetType(TLenUnit::Metre);
  // Compared with the unit's own name converted from UTF-8, so the test does not depend on the
  // wording; the check below rules out that both are empty.
  EXPECT_EQ(GetLenUnitName(unit), CString(Utf8ToWideString(unit.GetCurrentName()).c_str()));
  EXPECT_FALSE(GetLenUnitName(unit).IsEmpty());
}

TEST_F(TextUtilsTest, FontSettingsFromTheLibrary)
{
  const UiFontSettings& settings = GetFontSettings();
  EXPECT_EQ(settings.faceName, CString(u"Tahoma"));
  EXPECT_EQ(settings.charset, 0);
  EXPECT_EQ(settings.baseHeight, 0);
  CFont font;
  EXPECT_TRUE(CreateCommonFont(font, 14, 900));
  LOGFONTW logFont{};
  font.GetLogFont(&logFont);
  EXPECT_EQ(logFont.lfHeight, 14);
  EXPECT_EQ(logFont.lfWeight, 900);
  EXPECT_EQ(logFont.lfPitchAndFamily, FF_SWISS | DEFAULT_PITCH);
  // The font still holds the handle made above, and creating over it is refused instead of losing
  // the old one. That is why the next font is a new object.
  EXPECT_EQ(ExpectFatal([&] { CreateCommonFont(font, 12, 400); }).expression, "oldFontHandle == NULL");
  CFont tahoma;
  EXPECT_TRUE(CreateTahomaFont(tahoma, 13, 400));
}

}  // namespace
