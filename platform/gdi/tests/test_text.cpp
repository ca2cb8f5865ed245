// Fonts and text: metrics from the fixed fonts, extents, DrawText layout,
// ellipses, rotated text and text backgrounds.
#include <algorithm>
#include <string>

#include "gdi_fixture.h"
#include "standin/FontFamily.h"

namespace {

// Checks fonts and text drawing against pixel values and pinned measurements. Each test makes a
// font, selects it into a Canvas's DC, then measures with Extent or DrawText, or draws and lets
// InkOf report which pixels changed. Expected numbers hold only for the fixed fonts, while other
// checks compare one measurement with another. Before a font is deleted, the tests put the
// previous font or SYSTEM_FONT back into the DC, because GDI does not delete a font that is still
// selected.
HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, LONG escapement = 0)
{
  // Zeroed first because the copy below writes no terminator: the name ends at the zeros left
  // after it, so a face may have at most 31 characters.
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  // Angles are in tenths of a degree, so 900 is a quarter turn anticlockwise. Orientation gets the
  // same value so that the letters turn together with their baseline.
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirect(&lf);
}

// Measures with whatever font and character extra the DC holds at that moment, so the font must be
// selected first.
SIZE Extent(HDC dc, const std::u16string& text)
{
  SIZE s{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &s);
  return s;
}

struct Ink {
  // The starting bounds are inside out, so the first differing pixel sets all four. They are
  // inclusive pixel positions and mean nothing while count is 0.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

// Counts every pixel that is not exactly the background value. An opaque text cell filled with
// that same colour therefore leaves only the glyphs as ink.
Ink InkOf(Canvas& c, uint32_t background)
{
  Ink ink;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y) != background) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
      }
  return ink;
}

// Metrics and extents of the faces the programs use, as the fixed fonts
// give them (the same on every machine with those fonts).
TEST(Fonts, MetricsAndExtentsOfTheFixedFonts)
{
  struct Case {
    const char16_t* face;
    // Negative asks for a character height without internal leading, positive for the height of
    // the whole cell.
    LONG height;
    LONG tmHeight, tmAscent, tmDescent;
    LONG helloWidth;
  };
  const Case cases[] = {
      {u"Tahoma", -11, 13, 11, 2, 56},        {u"Arial", -16, 17, 14, 3, 80},
      {u"Courier New", -13, 15, 11, 4, 96},   {u"MS Sans Serif", 16, 16, 13, 3, 72},
      {u"MS Sans Serif", -11, 13, 11, 2, 55}, {u"Times New Roman", -20, 22, 18, 4, 103},
  };
  Canvas canvas(8, 8);
  for (const Case& c : cases) {
    HFONT font = MakeFont(c.face, c.height);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
    SIZE hello = Extent(canvas.dc, u"Hello, world");
    EXPECT_EQ(tm.tmHeight, c.tmHeight);
    EXPECT_EQ(tm.tmAscent, c.tmAscent);
    EXPECT_EQ(tm.tmDescent, c.tmDescent);
    EXPECT_EQ(hello.cx, c.helloWidth);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(hello.cy, tm.tmHeight);
    // Tahoma at -11 has a cell of 13, so its internal leading must be 2; MS Sans Serif at 16 must
    // have a cell of exactly 16.
    if (c.height < 0)
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
    else
      EXPECT_EQ(tm.tmHeight, c.height);
    // No kerning: an extent is the sum of its characters' extents.
    EXPECT_EQ(Extent(canvas.dc, u"AV").cx, Extent(canvas.dc, u"A").cx + Extent(canvas.dc, u"V").cx);
    // The same sum also rules out an "fi" ligature, which would have a width of its own.
    EXPECT_EQ(Extent(canvas.dc, u"fi").cx, Extent(canvas.dc, u"f").cx + Extent(canvas.dc, u"i").cx);
    SelectObject(canvas.dc, old);
    DeleteObject(font);
  }
}

// The dialogs and small screens were laid out for Tahoma and MS Sans Serif:
// each face is drawn by the installed face of its metrics, Cyrillic
// included; MS Sans Serif, drawn for one size only, hands other sizes to the
// scalable face.
TEST(Fonts, EachFaceIsDrawnByTheFaceChosenForIt)
{
  struct Case {
    const char16_t* face;
    LONG height;
    LONG weight;
    // The family that ends up drawing the text, which may differ from the face asked for.
    const char* family;
  };
  // MS Sans Serif at -11 and at 13 are the same request, since its 11-pixel characters sit in a
  // 13-pixel cell; both 16s miss that size and fall to Liberation Sans. The lower-case "tahoma"
  // shows that case is ignored, and empty or unknown names also end at Liberation Sans.
  const Case cases[] = {
      {u"Tahoma", -11, FW_NORMAL, "Tahoma"},
      {u"tahoma", -13, FW_BOLD, "Tahoma"},
      {u"MS Shell Dlg 2", -11, FW_NORMAL, "Tahoma"},
      {u"MS Sans Serif", -11, FW_NORMAL, "MS Sans Serif"},
      {u"MS Sans Serif", 13, FW_NORMAL, "MS Sans Serif"},
      {u"MS Shell Dlg", -11, FW_NORMAL, "MS Sans Serif"},
      {u"Microsoft Sans Serif", -11, FW_NORMAL, "MS Sans Serif"},
      {u"MS Sans Serif", -16, FW_NORMAL, "Liberation Sans"},
      {u"MS Sans Serif", 16, FW_NORMAL, "Liberation Sans"},
      {u"Arial", -11, FW_NORMAL, "Liberation Sans"},
      {u"", -11, FW_NORMAL, "Liberation Sans"},
      {u"No Such Face", -11, FW_NORMAL, "Liberation Sans"},
      {u"Courier New", -12, FW_NORMAL, "Liberation Mono"},
      {u"Times New Roman", -12, FW_NORMAL, "Liberation Serif"},
  };
  for (const Case& c : cases) {
    HFONT font = MakeFont(c.face, c.height, c.weight);
    // The name is narrowed one unit at a time for the failure message, which works because the
    // faces listed are plain ASCII.
    EXPECT_EQ(win::gdi::RealisedFamily(font), c.family)
        << std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)) << " " << c.height;
    DeleteObject(font);
  }
  // A handle that is no font, here a brush, must give an empty name.
  EXPECT_EQ(win::gdi::RealisedFamily(static_cast<HFONT>(GetStockObject(BLACK_BRUSH))), "");
}

// The faces laid out for are narrower than the Arial-metric one in Russian
// texts, drawn with their own Cyrillic letters.
TEST(Fonts, RussianTextsAreNarrowerInTheDialogFaces)
{
  Canvas canvas(8, 8);
  const std::u16string text = u"Параметры отображения";
  // Restores the old font before deleting its own, so the one canvas serves each face in turn.
  auto widthIn = [&](const char16_t* face) {
    HFONT font = MakeFont(face, -11);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    LONG w = Extent(canvas.dc, text).cx;
    SelectObject(canvas.dc, old);
    DeleteObject(font);
    return w;
  };
  LONG arial = widthIn(u"Arial");
  EXPECT_LT(widthIn(u"Tahoma"), arial);
  EXPECT_LT(widthIn(u"MS Sans Serif"), arial);
  // Every letter comes from the face itself: each has ink.
  HFONT font = MakeFont(u"Tahoma", -11);
  for (char16_t letter : std::u16string(u"ЖщЯё")) {
    Canvas c(20, 20);
    SelectObject(c.dc, font);
    TextOut(c.dc, 2, 2, &letter, 1);
    // The text starts at (2, 2), so the corner pixel still holds the background to compare with.
    EXPECT_GT(InkOf(c, c.at(0, 0)).count, 4) << static_cast<int>(letter);
    // Frees the shared font from this canvas, which goes away at the end of the pass while the
    // font is used again.
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  }
  DeleteObject(font);
}

TEST(Fonts, MonospacedFaceAndCharacterExtra)
{
  Canvas canvas(8, 8);
  HFONT font = MakeFont(u"Courier New", -12);
  SelectObject(canvas.dc, font);
  LONG w = Extent(canvas.dc, u"i").cx;
  EXPECT_GT(w, 0);
  EXPECT_EQ(Extent(canvas.dc, u"W").cx, w);
  EXPECT_EQ(Extent(canvas.dc, u"Ж").cx, w);  // Cyrillic from the same face
  TEXTMETRIC tm{};
  GetTextMetrics(canvas.dc, &tm);
  // The bit is TMPF_FIXED_PITCH, which despite its name is set for variable-pitch fonts.
  EXPECT_EQ(tm.tmPitchAndFamily & 1, 0);  // fixed pitch
  SetTextCharacterExtra(canvas.dc, 2);
  // The extra is added after every character, the last one included: 3 * 2 = 6.
  EXPECT_EQ(Extent(canvas.dc, u"abc").cx, 3 * w + 6);
  int fit = 0;
  int dx[3] = {};
  SIZE s{};
  // Must go back to 0 before the fit test: with an extra of 2, two characters would need 2 * w + 4
  // and only one would fit in 2 * w.
  SetTextCharacterExtra(canvas.dc, 0);
  ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, u"abc", 3, 2 * w, &fit, dx, &s));
  EXPECT_EQ(fit, 2);
  // Entries of dx are running widths from the start of the text, and the third is expected even
  // though only two characters fit.
  EXPECT_EQ(dx[2], 3 * w);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(Fonts, PointFontUsesTheDeviceResolution)
{
  // The size is in tenths of a point: 90 * 96 / 720 = 12, stored negative because it is a
  // character height.
  HFONT font = CreatePointFont(90, u"Arial", nullptr);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -12);  // 9 pt at 96 dpi
  DeleteObject(font);
}

TEST(DrawText, WordBreakLayout)
{
  Canvas canvas(200, 200);
  HFONT font = MakeFont(u"Tahoma", -11);
  SelectObject(canvas.dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(canvas.dc, &tm);
  const std::u16string text = u"Fibre end at the far end of the link";
  // The lines the layout must give: greedy, breaking at spaces.
  LONG limit = Extent(canvas.dc, u"Fibre end at the").cx + 2;
  // Two spare pixels let the first line fit without leaving room for " far". The rectangle starts
  // with no height, and DT_CALCRECT moves its bottom and pulls its right edge in to the widest
  // line, so the spare pixels must be gone afterwards.
  RECT r{10, 10, 10 + limit, 10};
  int h = DrawText(canvas.dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 3 * tm.tmHeight);  // "Fibre end at the" / "far end of the" / "link"
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_EQ(r.right - r.left, Extent(canvas.dc, u"Fibre end at the").cx);
  EXPECT_EQ(canvas.CountNot(0x00FFFFFF), 0);  // measuring draws nothing

  // Line breaks, and a word wider than the line broken inside.
  RECT r2{0, 0, 60, 0};
  // The "\r\n" pair counts as one break, so there are three lines and not four.
  DrawText(canvas.dc, u"a\nb\r\nc", -1, &r2, DT_CALCRECT);
  EXPECT_EQ(r2.bottom, 3 * tm.tmHeight);
  // Exactly as wide as "Reflect", so the remaining "ogram" has to go on a second line.
  RECT r3{0, 0, Extent(canvas.dc, u"Reflect").cx, 0};
  DrawText(canvas.dc, u"Reflectogram", -1, &r3, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(r3.bottom, 2 * tm.tmHeight);
  // Prefixes: "&File" measures as "File"; && is one &.
  RECT r4{0, 0, 0, 0};
  DrawText(canvas.dc, u"&File", -1, &r4, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r4.right, Extent(canvas.dc, u"File").cx);
  RECT r5{0, 0, 0, 0};
  // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
  DrawText(canvas.dc, u"&File", -1, &r5, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r5.right, Extent(canvas.dc, u"&File").cx);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, AlignmentAndDrawing)
{
  Canvas canvas(120, 40);
  HFONT font = MakeFont(u"Arial", -14);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  SIZE s = Extent(canvas.dc, u"Trace");
  RECT r{0, 0, 120, 40};
  int h = DrawText(canvas.dc, u"Trace", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  Ink ink = InkOf(canvas, 0x00FFFFFF);
  ASSERT_GT(ink.count, 0);
  // The text cell covers columns 120 - s.cx to 119. Glyphs need not touch the cell's edges, so the
  // ink is only bounded by it.
  EXPECT_GE(ink.left, 120 - s.cx);
  EXPECT_LE(ink.right, 119);
  EXPECT_GE(ink.top, 40 - s.cy);
  EXPECT_EQ(h, 40);  // DT_BOTTOM: offset from the top to the text's bottom

  Canvas centred(120, 40);
  SelectObject(centred.dc, font);
  SetBkMode(centred.dc, TRANSPARENT);
  // DT_VCENTER, like DT_BOTTOM above, works only together with DT_SINGLELINE. The rectangle can be
  // used again because drawing without DT_CALCRECT leaves it unchanged.
  DrawText(centred.dc, u"Trace", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  Ink c = InkOf(centred, 0x00FFFFFF);
  EXPECT_GE(c.left, (120 - s.cx) / 2);
  EXPECT_LE(c.right, (120 - s.cx) / 2 + s.cx);
  EXPECT_GE(c.top, (40 - s.cy) / 2);
  EXPECT_LE(c.bottom, (40 - s.cy) / 2 + s.cy);
  // Clipped to the rectangle unless DT_NOCLIP.
  Canvas clipped(120, 40);
  SelectObject(clipped.dc, font);
  // Right and bottom are exclusive, so the last column that may be drawn is 11 and the last row 7.
  RECT small{0, 0, 12, 8};
  DrawText(clipped.dc, u"Trace", -1, &small, DT_SINGLELINE);
  Ink k = InkOf(clipped, 0x00FFFFFF);
  EXPECT_LE(k.right, 11);
  EXPECT_LE(k.bottom, 7);
  // All three DCs hold the same font, so each must let go of it before the single delete.
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(centred.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(clipped.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, EllipsesAndModifyString)
{
  Canvas canvas(300, 40);
  HFONT font = MakeFont(u"Tahoma", -11);
  SelectObject(canvas.dc, font);
  LONG limit = 80;
  // DT_MODIFYSTRING writes the shortened text back here and may add up to four characters, so the
  // buffer is larger than its 30-character text.
  char16_t end[64] = u"Measurement of the whole route";
  RECT r{0, 0, limit, 20};
  DrawText(canvas.dc, end, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  std::u16string shown(end);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  // Searching backwards from position 0 is a starts-with test: what precedes the dots must be an
  // unchanged beginning of the original.
  EXPECT_EQ(std::u16string(u"Measurement of the whole route").rfind(shown.substr(0, shown.size() - 3), 0), 0u);
  EXPECT_LE(Extent(canvas.dc, shown).cx, limit);
  // Guards against cutting too early: the result must come within two "W" widths of the limit.
  // Were a "W" 10 wide, it would have to be wider than 60 of the 80.
  EXPECT_GT(Extent(canvas.dc, shown + u"W").cx, limit - Extent(canvas.dc, u"W").cx);

  char16_t path[260] = u"C:\\Users\\Operator\\Documents\\Traces\\north_link_1550.sor";
  RECT p{0, 0, 200, 20};
  DrawText(canvas.dc, path, -1, &p, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_RIGHT | DT_VCENTER);
  std::u16string shortened(path);
  // Path ellipsis removes the middle, so the whole file name and the drive must both survive.
  EXPECT_NE(shortened.find(u"...\\north_link_1550.sor"), std::u16string::npos);
  EXPECT_EQ(shortened.rfind(u"C:\\", 0), 0u);
  EXPECT_LE(Extent(canvas.dc, shortened).cx, 200);

  // Text that already fits must come back unchanged, even with DT_MODIFYSTRING.
  char16_t fits[32] = u"short";
  RECT f{0, 0, 200, 20};
  DrawText(canvas.dc, fits, -1, &f, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(std::u16string(fits), u"short");
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextOut, BackgroundModesAlignmentAndCurrentPosition)
{
  Canvas canvas(100, 30, 0x00FFFFFF);
  HFONT font = MakeFont(u"Arial", -12);
  SelectObject(canvas.dc, font);
  SIZE s = Extent(canvas.dc, u"dB");
  SetBkColor(canvas.dc, RGB(0, 255, 0));
  SetTextColor(canvas.dc, RGB(255, 0, 0));
  TextOut(canvas.dc, 5, 5, u"dB", 2);
  // OPAQUE (the default) fills the whole text cell.
  Ink ink = InkOf(canvas, 0x00FFFFFF);
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 5 + s.cx - 1);
  EXPECT_EQ(ink.bottom, 5 + s.cy - 1);
  int red = 0;
  // Pixels hold red in the high byte, as 0x00RRGGBB, while a COLORREF holds it in the low byte;
  // RGB(255, 0, 0) therefore appears here as 0x00FF0000.
  for (uint32_t p : canvas.Pixels())
    red += p == 0x00FF0000u;
  EXPECT_GT(red, 0);  // glyphs in the text colour, no blended pixels
  for (uint32_t p : canvas.Pixels())
    EXPECT_TRUE(p == 0x00FF0000u || p == 0x0000FF00u || p == 0x00FFFFFFu);

  Canvas transparent(100, 30, 0x00FFFFFF);
  SelectObject(transparent.dc, font);
  SetBkMode(transparent.dc, TRANSPARENT);
  // With TA_UPDATECP, TextOut ignores its own coordinates and draws at the current position, so
  // the (0, 0) passed below has no effect and the text ends at x = 90 with its baseline at y = 20.
  SetTextAlign(transparent.dc, TA_RIGHT | TA_BASELINE | TA_UPDATECP);
  MoveToEx(transparent.dc, 90, 20, nullptr);
  TextOut(transparent.dc, 0, 0, u"dB", 2);
  Ink t = InkOf(transparent, 0x00FFFFFF);
  EXPECT_LE(t.right, 89);
  EXPECT_GE(t.left, 90 - s.cx);
  // Three rows are allowed for whatever reaches below the baseline.
  EXPECT_LE(t.bottom, 20 + 3);
  POINT cp{};
  GetCurrentPositionEx(transparent.dc, &cp);
  // Right-aligned text moves the current position left by its width, to where the text begins.
  EXPECT_EQ(cp.x, 90 - s.cx);

  // ETO_OPAQUE fills the rectangle in the background colour whatever the
  // mode; ETO_CLIPPED keeps every pixel inside it.
  RECT box{10, 10, 20, 20};
  Canvas opaque(100, 30, 0x00FFFFFF);
  SelectObject(opaque.dc, font);
  SetBkColor(opaque.dc, RGB(0, 0, 255));
  SetBkMode(opaque.dc, TRANSPARENT);
  ExtTextOut(opaque.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, u"WWWWWW", 6, nullptr);
  Ink o = InkOf(opaque, 0x00FFFFFF);
  EXPECT_EQ(o.left, 10);
  EXPECT_EQ(o.top, 10);
  EXPECT_EQ(o.right, 19);
  EXPECT_EQ(o.bottom, 19);
  // All 10 * 10 pixels differ from white, being either blue background or black glyph.
  EXPECT_EQ(o.count, 100);
  Canvas clippedOnly(100, 30, 0x00FFFFFF);
  SelectObject(clippedOnly.dc, font);
  // The mode is still OPAQUE here, but the default white background matches the canvas, so only
  // glyph pixels count as ink.
  ExtTextOut(clippedOnly.dc, 0, 0, ETO_CLIPPED, &box, u"WWWWWW", 6, nullptr);
  Ink co = InkOf(clippedOnly, 0x00FFFFFF);
  EXPECT_GT(co.count, 0);
  EXPECT_GE(co.left, 10);
  EXPECT_GE(co.top, 10);
  EXPECT_LE(co.right, 19);
  EXPECT_LE(co.bottom, 19);
  Canvas unclipped(100, 30, 0x00FFFFFF);
  SelectObject(unclipped.dc, font);
  SetBkMode(unclipped.dc, TRANSPARENT);
  // Without either flag the rectangle is ignored, and the text begins near x = 0.
  ExtTextOut(unclipped.dc, 0, 0, 0, &box, u"WWWWWW", 6, nullptr);
  EXPECT_LT(InkOf(unclipped, 0x00FFFFFF).left, 10);
  SelectObject(unclipped.dc, GetStockObject(SYSTEM_FONT));
  for (Canvas* c : {&canvas, &transparent, &opaque, &clippedOnly})
    SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextOut, RotatedTextRunsUpwardAtNinetyDegrees)
{
  Canvas canvas(60, 120, 0x00FFFFFF);
  HFONT font = MakeFont(u"Arial", -14, FW_NORMAL, 900);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  // The extent is measured along the baseline and does not turn with the font: s.cx bounds the
  // height of the drawn text and s.cy its width.
  SIZE s = Extent(canvas.dc, u"Distance");
  TextOut(canvas.dc, 20, 110, u"Distance", 8);
  Ink ink = InkOf(canvas, 0x00FFFFFF);
  ASSERT_GT(ink.count, 0);
  // The baseline runs up from the reference point; the cell lies to its right.
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 20 + s.cy);
  EXPECT_LE(ink.bottom, 110);
  EXPECT_GE(ink.top, 110 - s.cx);
  // Text left unrotated would be wider than tall and fail here.
  EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

}  // namespace

namespace {

// Layouts of the fixed fonts, pinned: a change of font, hinting or breaking
// rule shows here.
TEST(DrawText, PinnedWordBreakLayouts)
{
  struct Case {
    const char16_t* face;
    LONG height;
    LONG width;
    const char16_t* text;
    int textHeight;
    // Width of the widest line after breaking, which may be less than the width offered.
    LONG right;
  };
  // In Courier New each character is 7 wide, so 100 pixels hold 14: the lines are "Pulse width",
  // "1000 ns, range" and "80 km", and the middle one gives 14 * 7 = 98.
  const Case cases[] = {
      {u"Tahoma", -11, 120, u"Splice loss exceeds the threshold at 2.345 km of the route", 3 * 13, 118},
      {u"Arial", -13, 90, u"Reflectance of the connector, dB", 3 * 15, 83},
      {u"Courier New", -12, 100, u"Pulse width 1000 ns, range 80 km", 3 * 14, 98},
  };
  Canvas canvas(8, 8);
  for (const Case& c : cases) {
    // Unlike MakeFont, this leaves weight and character set at zero, so the font mapper gets
    // FW_DONTCARE and ANSI_CHARSET.
    LOGFONT lf{};
    lf.lfHeight = c.height;
    std::u16string face(c.face);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(canvas.dc, font);
    RECT r{0, 0, c.width, 0};
    int h = DrawText(canvas.dc, c.text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, c.textHeight);
    EXPECT_EQ(r.right, c.right);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

}  // namespace
