// Dialog templates written by the resource compiler and read by the window
// system's template reader: every field comes back as written, and the bytes
// are the extended template's in the format's order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "Parser.h"
#include "Preprocessor.h"
#include "dialogs/DialogTemplateReader.h"

namespace {

using rcc::DialogControl;
using rcc::DialogTemplate;
using rcc::SzOrOrd;
using win::user::dialogs::DialogItem;
using win::user::dialogs::DialogTemplateData;
using win::user::dialogs::NameOrOrdinal;
using win::user::dialogs::ReadDialogTemplate;

// The style bit that decides whether a template carries font fields.
constexpr uint32_t kSetFont = 0x40;

// The read side has no kind, only an ordinal and a name, so each case also checks that the other
// half is unset. Otherwise a string read with a stray ordinal would pass.
void ExpectSame(const SzOrOrd& written, const NameOrOrdinal& read, const std::string& what)
{
  switch (written.kind) {
  case SzOrOrd::Kind::None:
    EXPECT_TRUE(read.empty()) << what;
    break;
  case SzOrOrd::Kind::Ordinal:
    EXPECT_EQ(read.ordinal, written.ordinal) << what;
    EXPECT_TRUE(read.name.empty()) << what;
    break;
  case SzOrOrd::Kind::String:
    EXPECT_EQ(read.ordinal, 0) << what;
    EXPECT_EQ(read.name, written.text) << what;
    break;
  }
}

void ExpectSame(const DialogTemplate& written, const DialogTemplateData& read)
{
  EXPECT_TRUE(read.extended);
  EXPECT_EQ(read.helpId, written.helpId);
  EXPECT_EQ(read.exStyle, written.exStyle);
  EXPECT_EQ(read.style, written.style);
  EXPECT_EQ(read.x, written.x);
  EXPECT_EQ(read.y, written.y);
  EXPECT_EQ(read.cx, written.cx);
  EXPECT_EQ(read.cy, written.cy);
  ExpectSame(written.menu, read.menu, "menu");
  ExpectSame(written.windowClass, read.windowClass, "class");
  EXPECT_EQ(read.caption, written.caption);
  // Taken from the written style, so a reader that gets the flag wrong fails here. Without the
  // flag the font fields are not compared, as they are not stored.
  const bool font = (written.style & kSetFont) != 0;
  EXPECT_EQ(read.hasFont, font);
  if (font) {
    EXPECT_EQ(read.pointSize, written.pointSize);
    EXPECT_EQ(read.weight, written.weight);
    EXPECT_EQ(read.italic, written.italic);
    EXPECT_EQ(read.charset, written.charset);
    EXPECT_EQ(read.typeface, written.typeface);
  }
  // A fatal check, because the loop indexes the written controls by the count that was read.
  ASSERT_EQ(read.items.size(), written.controls.size());
  for (size_t i = 0; i < read.items.size(); ++i) {
    const DialogControl& c = written.controls[i];
    const DialogItem& item = read.items[i];
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_EQ(item.helpId, c.helpId);
    EXPECT_EQ(item.exStyle, c.exStyle);
    EXPECT_EQ(item.style, c.style);
    EXPECT_EQ(item.x, c.x);
    EXPECT_EQ(item.y, c.y);
    EXPECT_EQ(item.cx, c.cx);
    EXPECT_EQ(item.cy, c.cy);
    EXPECT_EQ(item.id, c.id);
    ExpectSame(c.windowClass, item.windowClass, "control class");
    ExpectSame(c.title, item.title, "control title");
    // The controls built in these tests carry no creation data, so the reader must report none.
    EXPECT_TRUE(item.creationData.empty());
  }
}

// Parameters follow the order of the fields in a stored control, which lets a call be compared
// with the bytes from left to right.
DialogControl Control(uint32_t helpId, uint32_t exStyle, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                      uint32_t id, SzOrOrd windowClass, SzOrOrd title)
{
  DialogControl c;
  c.helpId = helpId;
  c.exStyle = exStyle;
  c.style = style;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.id = id;
  c.windowClass = std::move(windowClass);
  c.title = std::move(title);
  return c;
}

// Every field of its own value, so that two fields of one width that trade
// places are seen.
DialogTemplate WithFontAndNames()
{
  DialogTemplate d;
  d.helpId = 0x0A0B0C0D;
  d.exStyle = 0x00010200;
  d.style = 0x90C800C0 | kSetFont;
  // A negative coordinate shows whether the reader keeps the sign of the 16-bit field.
  d.x = -12;
  d.y = 34;
  d.cx = 567;
  d.cy = 89;
  d.menu = SzOrOrd::Str(u"MAINMENU");
  d.windowClass = SzOrOrd::Str(u"OwnDialogClass");
  // Nine Cyrillic letters check that text passes through as UTF-16 units and not as single bytes.
  d.caption = u"Параметры";
  d.pointSize = 9;
  d.weight = 700;
  d.italic = 1;
  d.charset = 204;
  d.typeface = u"Liberation Sans";
  // Texts of odd and even lengths move the controls off and on the 4-byte
  // boundary.
  d.controls.push_back(
      Control(0x111, 0x222, 0x50010001, 7, -8, 50, 14, 0x00012345, SzOrOrd::Ord(0x80), SzOrOrd::Str(u"OK")));
  // This control takes 24 fixed bytes, 28 for the class name, 4 for the title ordinal and 2 for
  // the creation data size: 58, so 2 bytes of padding precede the next. The one before takes 36
  // and needs none.
  d.controls.push_back(
      Control(0x333, 0x444, 0x50800000, -300, 20, 200, 100, 1001, SzOrOrd::Str(u"SysListView32"), SzOrOrd::Ord(460)));
  // The id uses all 32 bits, and the absent title must come back with neither name nor ordinal.
  d.controls.push_back(Control(0, 0, 0x50000000, 1, 2, 3, 4, 0xFFFFFFFF, SzOrOrd::Ord(0x82), SzOrOrd{}));
  return d;
}

// The counterpart of the case above: no font, ordinals for menu and class, and coordinates at the
// limits of 16 bits.
DialogTemplate WithoutFont()
{
  DialogTemplate d;
  d.helpId = 5;
  d.exStyle = 6;
  d.style = 0x80880000;
  d.x = 32767;
  d.y = -32768;
  d.cx = 1;
  d.cy = 2;
  d.menu = SzOrOrd::Ord(120);
  // An ordinal with its top bit set would come back changed if it were read as a signed value.
  d.windowClass = SzOrOrd::Ord(0x8002);
  d.caption = u"A";
  // Ignored without DS_SETFONT: nothing of the font is stored.
  d.pointSize = 12;
  d.typeface = u"unused";
  d.controls.push_back(Control(9, 10, 11, 12, 13, 14, 15, 16, SzOrOrd::Str(u"E"), SzOrOrd::Str(u"text")));
  return d;
}

// The smallest template with a font: no controls, and menu, class, caption and typeface all empty.
// By the layout of kSpelledOut it takes 40 bytes, so the cut below removes half of the typeface's
// NUL.
DialogTemplate Empty()
{
  DialogTemplate d;
  d.style = kSetFont;
  return d;
}

TEST(DialogTemplateRoundTrip, EveryFieldComesBackAsWritten)
{
  const struct {
    const char* name;
    DialogTemplate dialog;
  } cases[] = {
      {"font, names", WithFontAndNames()},
      {"no font, ordinals", WithoutFont()},
      {"empty", Empty()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.dialog.Serialize();
    DialogTemplateData read;
    // Fatal, since the comparison would otherwise run on a template that was only partly read.
    ASSERT_TRUE(ReadDialogTemplate(bytes.data(), bytes.size(), read));
    ExpectSame(c.dialog, read);
    // One byte short is an incomplete template, never a shorter one.
    DialogTemplateData cut;
    EXPECT_FALSE(ReadDialogTemplate(bytes.data(), bytes.size() - 1, cut));
  }
}

// The extended template spelled out by hand: header, font, padding to the
// control's 4-byte boundary, the control with its empty creation data.
const std::vector<uint8_t> kSpelledOut = {
    0x01, 0x00, 0xFF, 0xFF,                          // dlgVer 1, signature
    0x04, 0x03, 0x02, 0x01,                          // helpID
    0x00, 0x02, 0x00, 0x00,                          // exStyle
    0x40, 0x00, 0xC8, 0x80,                          // style, DS_SETFONT
    0x01, 0x00,                                      // one control
    0xFF, 0xFF, 0x02, 0x00, 0x2C, 0x01, 0x28, 0x00,  // x -1, y 2, cx 300, cy 40
    0xFF, 0xFF, 0x07, 0x00,                          // menu: ordinal 7
    0x00, 0x00,                                      // class: none
    0x41, 0x00, 0x62, 0x00, 0x00, 0x00,              // caption "Ab"
    0x08, 0x00, 0xBC, 0x02, 0x01, 0xCC,              // 8 pt, weight 700, italic, charset 204
    0x54, 0x00, 0x78, 0x00, 0x00, 0x00,              // typeface "Tx"
    0x00, 0x00,                                      // to the 4-byte boundary
    0x11, 0x00, 0x00, 0x00,                          // control: helpID
    0x22, 0x00, 0x00, 0x00,                          // exStyle
    0x00, 0x00, 0x01, 0x50,                          // style
    0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00,  // x, y, cx, cy
    0x03, 0x00, 0x01, 0x00,                          // id 0x10003
    0xFF, 0xFF, 0x80, 0x00,                          // class: Button
    0x4F, 0x00, 0x00, 0x00,                          // title "O"
    0x00, 0x00,                                      // no creation data
};

// A round trip alone would pass if writer and reader shared the same mistake. Comparing both with
// fixed bytes rules that out: the header and font end at 50, 2 bytes of padding bring the control
// to 52, and the whole is 86 bytes long.
TEST(DialogTemplateRoundTrip, TheBytesFollowTheFormatOnBothSides)
{
  DialogTemplate d;
  // Four different bytes make the byte order visible: they are stored as 04 03 02 01.
  d.helpId = 0x01020304;
  d.exStyle = 0x200;
  d.style = 0x80C80040;
  d.x = -1;
  d.y = 2;
  d.cx = 300;
  d.cy = 40;
  d.menu = SzOrOrd::Ord(7);
  // The window class stays unset, which gives the two zero bytes between menu and caption.
  d.caption = u"Ab";
  d.pointSize = 8;
  d.weight = 700;
  d.italic = 1;
  d.charset = 204;
  d.typeface = u"Tx";
  d.controls.push_back(Control(0x11, 0x22, 0x50010000, 5, 6, 7, 8, 0x10003, SzOrOrd::Ord(0x80), SzOrOrd::Str(u"O")));
  EXPECT_EQ(d.Serialize(), kSpelledOut);
  DialogTemplateData read;
  ASSERT_TRUE(ReadDialogTemplate(kSpelledOut.data(), kSpelledOut.size(), read));
  ExpectSame(d, read);
}

// A DIALOGEX statement compiled as rcc compiles a script.
TEST(DialogTemplateRoundTrip, ACompiledScriptReadsBack)
{
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("rcc_roundtrip." + std::to_string(getpid()) + ".rc");
  {
    // The inner scope closes the stream, so the text is on disk before the preprocessor opens it.
    std::ofstream out(script);
    // The second control has a class name of its own, an ordinal title and a negative x, and
    // leaves out the extended style and help id that the first one gives last.
    out << "200 DIALOGEX 10, 20, 180, 90, 77\n"
           "STYLE 0x80C80000\nEXSTYLE 0x100\nCAPTION \"Settings\"\nMENU 300\nCLASS \"Own\"\n"
           "FONT 8, \"Liberation Sans\", 400, 0, 204\n"
           "BEGIN\n"
           "  CONTROL \"Go\", 1001, \"Button\", 0x10000, 5, 6, 50, 14, 0x4, 99\n"
           "  CONTROL 460, 1002, \"Own list\", 0x0, -7, 30, 100, 40\n"
           "END\n";
  }
  const std::vector<std::filesystem::path> noIncludes;
  rcc::Preprocessor preprocessor(noIncludes);
  rcc::Parser parser(preprocessor.Run(script), noIncludes, 0x0419);
  const std::vector<rcc::Resource> resources = parser.Parse();
  // Removed before the first fatal check, which would return from the test and leave the file
  // behind.
  std::filesystem::remove(script);
  ASSERT_EQ(resources.size(), 1u);
  // The resource data is the bare template, without the directory that rcc wraps around it.
  const std::vector<uint8_t>& bytes = resources[0].data;
  DialogTemplateData read;
  ASSERT_TRUE(ReadDialogTemplate(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read.helpId, 77u);
  EXPECT_EQ(read.exStyle, 0x100u);
  // The STYLE line has no 0x40 bit; the FONT statement must add it.
  EXPECT_EQ(read.style, 0x80C80000u | kSetFont);
  EXPECT_EQ(read.x, 10);
  EXPECT_EQ(read.y, 20);
  EXPECT_EQ(read.cx, 180);
  EXPECT_EQ(read.cy, 90);
  EXPECT_EQ(read.menu.ordinal, 300);
  EXPECT_EQ(read.windowClass.name, u"Own");
  EXPECT_EQ(read.caption, u"Settings");
  EXPECT_EQ(read.pointSize, 8);
  EXPECT_EQ(read.weight, 400);
  EXPECT_EQ(read.italic, 0);
  EXPECT_EQ(read.charset, 204);
  EXPECT_EQ(read.typeface, u"Liberation Sans");
  ASSERT_EQ(read.items.size(), 2u);
  EXPECT_EQ(read.items[0].windowClass.ordinal, 0x80);  // a known class is stored by its ordinal
  EXPECT_EQ(read.items[0].title.name, u"Go");
  EXPECT_EQ(read.items[0].id, 1001u);
  EXPECT_EQ(read.items[0].style, 0x50010000u);  // CONTROL adds WS_CHILD | WS_VISIBLE
  EXPECT_EQ(read.items[0].exStyle, 0x4u);
  EXPECT_EQ(read.items[0].helpId, 99u);
  EXPECT_EQ(read.items[0].cx, 50);
  // A class that is not predefined keeps its name.
  EXPECT_EQ(read.items[1].windowClass.name, u"Own list");
  EXPECT_EQ(read.items[1].title.ordinal, 460);
  EXPECT_EQ(read.items[1].x, -7);
  EXPECT_EQ(read.items[1].cy, 40);
}

}  // namespace
