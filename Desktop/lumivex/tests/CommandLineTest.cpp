// Splitting command lines, the grammar over the program's own and the
// forwarded ones (states carried into the next line), the settings the
// switches write, and the checks on a forwarded record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "Sd_main/ForwardedCommandLine.h"
#include "Sd_main/TCommandLine.h"
#include "Sd_main/TCommandLineHandler.h"

using vcl::UnicodeString;

namespace {

// Two helpers drain a TCommandLine through its wide or narrow cursor until it returns null, and
// the split tests compare the pieces with literal lists. GrammarTest wires a TCommandLineTarget
// whose callbacks append to one log, so a test sees which actions ran and in what order, while
// port values are checked in the state and in reflect.ini. Run makes a new handler for each line,
// so whatever survives between lines lives in the fixture's state. The last test hands raw
// COPYDATASTRUCT records to ReadForwardedCommandLine without a window.
std::vector<std::u16string> SplitWide(const char16_t* text)
{
  TCommandLine line(text);
  std::vector<std::u16string> args;
  while (char16_t* a = line.NextArgW())
    args.emplace_back(a);
  return args;
}

std::vector<std::string> SplitNarrow(const char* text)
{
  TCommandLine line(text);
  std::vector<std::string> args;
  while (char* a = line.NextArg())
    args.emplace_back(a);
  return args;
}

}  // namespace

TEST(CommandLineSplit, Table)
{
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> args;
  };
  // The program name comes back as the first piece, and quoted pieces keep their quotes. An empty
  // pair of quotes is still an argument, two characters long, so it does not end the loop.
  const Case cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"prog", {u"prog"}},
      {u"\"C:\\a b\\lumivex.exe\"    ", {u"\"C:\\a b\\lumivex.exe\""}},  // blanks only: no arguments
      {u"  prog   a  b ", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\lumivex.exe\" x.sor", {u"\"C:\\Program Files\\lumivex.exe\"", u"x.sor"}},
      {u"p \"a\"b c", {u"p", u"\"a\"", u"c"}},   // the character behind a closing quote goes
      {u"p a\"b\" c", {u"p", u"a\"b\"", u"c"}},  // a quote inside is ordinary
      {u"p a\tb", {u"p", u"a\tb"}},              // tabs are ordinary
      {u"p \"open", {u"p", u"\"open"}},          // no closing quote
      {u"p \"\" x", {u"p", u"\"\"", u"x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitWide(c.text), c.args) << UnicodeString(c.text).ToUtf8();
}

TEST(CommandLineSplit, NarrowAndWideCursorsAreIndependent)
{
  EXPECT_EQ(SplitNarrow("p \"a b\" \xCF"), (std::vector<std::string>{"p", "\"a b\"", "\xCF"}));
  TCommandLine line(u"p \u041F.sor");
  EXPECT_EQ(std::u16string(line.NextArgW()), u"p");
  // Had the cursors shared one position, this call would already return the file name.
  EXPECT_EQ(std::string(line.NextArg()), "p");
  EXPECT_EQ(std::u16string(line.NextArgW()), u"\u041F.sor");
  EXPECT_EQ(std::string(line.NextArg()), "\xCF.sor");  // code page 1251
  EXPECT_EQ(line.NextArgW(), nullptr);
  // The cast picks the wide constructor; a bare nullptr would fit the narrow one as well.
  TCommandLine none(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(none.NextArgW(), nullptr);
  EXPECT_EQ(none.NextArg(), nullptr);
}

namespace {

class GrammarTest : public ProgramFolderTest {
protected:
  void SetUp() override
  {
    // The base comes first: it creates etc_gui and maps C:\Lumivex to the temporary folder that
    // ReflectIniPath then points into.
    ProgramFolderTest::SetUp();
    target.ReflectIniPath = Folder() + u"etc_gui\\reflect.ini";
    // Reads the member at the time of the call, so a test can flip activated after the set-up.
    target.FirstActivationDone = [this] { return activated; };
    target.PostConnect = [this] { log.push_back(u"connect"); };
    target.CheckDeviceOn = [this] { log.push_back(u"check"); };
    target.SetCaption = [this](const UnicodeString& s) { log.push_back(u"caption:" + s.u16()); };
    target.OpenModuleFile = [this](const UnicodeString& s) { log.push_back(u"module:" + s.u16()); };
    target.OpenPdfFile = [this](const UnicodeString& s) { log.push_back(u"pdf:" + s.u16()); };
    target.OpenTraceFile = [this](const UnicodeString& s) { log.push_back(u"trace:" + s.u16()); };
  }
  void Run(const char16_t* line)
  {
    TCommandLineHandler handler(state, target);
    handler.Handle(line);
  }
  // A switch's state is 1 while it waits for its value and 2 once it has taken one.
  TCommandLineState state;
  TCommandLineTarget target;
  bool activated = false;
  std::vector<std::u16string> log;
};

}  // namespace

TEST_F(GrammarTest, AddressPortAndFile)
{
  // An unrelated section and an old port type show that the switches change single keys and keep
  // the rest of the file.
  Write("etc_gui/reflect.ini", "[modules]\r\nauto=auto.dll\r\n[hardware]\r\nport_type=COM\r\n");
  Run(u"lumivex -n 10.0.0.7 -p 5000 x.sor");
  const std::string ini = Read("etc_gui/reflect.ini");
  EXPECT_NE(ini.find("auto=auto.dll"), std::string::npos);
  EXPECT_NE(ini.find("port_type=TCPS"), std::string::npos);
  EXPECT_NE(ini.find("port_name=10.0.0.7"), std::string::npos);
  EXPECT_NE(ini.find("port_speed=5000"), std::string::npos);
  // Two switches took values, yet the device check runs once, ahead of the file.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"check", u"trace:x.sor"}));
  EXPECT_EQ(state.SwitchN, 2);
  EXPECT_EQ(state.SwitchP, 2);
}

TEST_F(GrammarTest, AMissingReflectIniGetsOnlyTheHardwareKeys)
{
  Run(u"lumivex -n host.example");
  EXPECT_EQ(Read("etc_gui/reflect.ini"), "[hardware]\r\nport_type=TCPS\r\nport_name=host.example\r\n\r\n");
}

TEST_F(GrammarTest, SwitchesWaitInOrder)
{
  // -p is a switch: both wait, 5000 goes to -n, -p keeps waiting.
  Run(u"lumivex -n -p 5000");
  EXPECT_EQ(state.PortName.str(), "5000");
  EXPECT_EQ(state.SwitchN, 2);
  EXPECT_EQ(state.SwitchP, 1);
  // /AUTO as the value of -n.
  TCommandLineState fresh;
  // Drops the -p still waiting from the line before, which would otherwise carry over.
  state = fresh;
  Run(u"lumivex -N /AUTO");
  EXPECT_FALSE(state.AutoRunMark);
  EXPECT_EQ(state.PortName.str(), "/AUTO");
  // The state keeps the word that -N took, but the file does not get it.
  EXPECT_FALSE(Read("etc_gui/reflect.ini").find("port_name=/AUTO") != std::string::npos);
}

TEST_F(GrammarTest, StatesCarryIntoTheNextForwardedLine)
{
  Run(u"lumivex -h");
  EXPECT_EQ(state.SwitchH, 1);
  EXPECT_TRUE(log.empty());
  Run(u"lumivex Span-7 y.sor");
  EXPECT_EQ(log, (std::vector<std::u16string>{u"caption:OTDR Span-7", u"trace:y.sor"}));
  // State 2 takes no value until the switch comes again.
  Run(u"lumivex z.sor");
  EXPECT_EQ(log.back(), u"trace:z.sor");
}

TEST_F(GrammarTest, FilesPdfModulesMarksAndTheCaptionLimit)
{
  Run(u"lumivex A.PDF \"b.pdf\" -t \"c d.mod\" e.sor /auto -M");
  // The quotes stay on "b.pdf", so it does not end in .pdf and goes to the traces. After -t both
  // following files are modules, so that switch is not used up by one value.
  EXPECT_EQ(log,
            (std::vector<std::u16string>{u"pdf:A.PDF", u"trace:\"b.pdf\"", u"module:\"c d.mod\"", u"module:e.sor"}));
  EXPECT_TRUE(state.AutoRunMark);
  EXPECT_TRUE(state.ConnectMark);  // not posted before the first activation
  // From here -m posts the connection at once, before the caption is set.
  activated = true;
  log.clear();
  const std::u16string longCaption = u"lumivex -m -h " + std::u16string(200, u'x');
  Run(longCaption.c_str());
  EXPECT_EQ(log.front(), u"connect");
  ASSERT_EQ(log.size(), 2u);
  // The limit covers the whole caption, the "OTDR " in front included.
  EXPECT_EQ(log[1].size(), std::string("caption:").size() + TCommandLineHandler::MaxCaption);
}

TEST_F(GrammarTest, ValuesThatAreNoHostOrPortAreNotWritten)
{
  Write("etc_gui/reflect.ini", "[hardware]\r\nport_type=COM\r\nport_name=COM1\r\n");
  // The quoted value holds line breaks and a section header; written as it stands it would add
  // lines to the file. 99999 is out of range and 12x is not a number.
  Run(u"lumivex -n \"a\r\n[modules]\r\nauto=x\" -p 99999 -p 12x");
  const std::string ini = Read("etc_gui/reflect.ini");
  EXPECT_EQ(ini, "[hardware]\r\nport_type=COM\r\nport_name=COM1\r\n");
  EXPECT_EQ(state.PortSpeed.str(), "20000");
  // No value was accepted, so the device check is not asked for either.
  EXPECT_TRUE(log.empty());

  struct Case {
    const char16_t* text;
    bool host;
    bool port;
  };
  // The two checks are independent: 5000 passes both, 0 is a host but no port. A dash is refused
  // in front, as in -h, but accepted inside box-7.lan.
  const Case cases[] = {{u"10.0.0.7", true, false}, {u"fe80::1", true, false}, {u"box-7.lan", true, false},
                        {u"-h", false, false},      {u"a b", false, false},    {u"a;rm", false, false},
                        {u"5000", true, true},      {u"0", true, false},       {u"65535", true, true},
                        {u"65536", true, false},    {u"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsHostOrAddress(c.text), c.host) << UnicodeString(c.text).ToUtf8();
    EXPECT_EQ(IsPortNumber(c.text), c.port) << UnicodeString(c.text).ToUtf8();
  }
}

TEST(ForwardedRecord, OnlyWellFormedRecordsAreRead)
{
  char16_t text[] = u"lumivex x.sor";
  char16_t unterminated[] = {u'a', u'b'};
  struct Case {
    ULONG_PTR data;
    DWORD bytes;
    void* buffer;
    bool accepted;
  };
  // The text is 13 characters and a NUL, 28 bytes; 4 bytes cover just "lu". The oversized record
  // claims more than the buffer holds, so its length must be refused before the text is read.
  const Case cases[] = {
      {1, sizeof text, text, true},
      {1, 4, text, false},                // no NUL inside
      {1, sizeof text - 1, text, false},  // odd
      {2, sizeof text, text, false},      // another kind of record
      {1, 0, text, false},
      {1, sizeof text, nullptr, false},
      {1, MaxForwardedBytes + 2, text, false},
      {1, sizeof unterminated, unterminated, false},
  };
  for (const Case& c : cases) {
    COPYDATASTRUCT record{c.data, c.bytes, c.buffer};
    std::u16string out;
    EXPECT_EQ(ReadForwardedCommandLine(&record, out), c.accepted) << c.bytes;
    if (c.accepted) {
      EXPECT_EQ(out, u"lumivex x.sor");
    }
  }
  // The text ends at its first NUL.
  char16_t two[] = u"a\0b";
  // The record is 8 bytes: a, NUL, b and the literal's own NUL.
  COPYDATASTRUCT record{1, sizeof two, two};
  std::u16string out;
  ASSERT_TRUE(ReadForwardedCommandLine(&record, out));
  EXPECT_EQ(out, u"a");
}
