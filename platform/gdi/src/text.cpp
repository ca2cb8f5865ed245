// Text output: TextOut, ExtTextOut and DrawText. Glyphs are drawn without
// anti-aliasing in the text colour; the background of the text cell in the
// background colour when the mode is OPAQUE. Escapement rotates the line
// about its reference point.
#include <QPainter>
#include <QTransform>

#include <cmath>

#include "font_impl.h"
#include "win/codepage.h"

namespace win::gdi {

namespace {

// Draws text whose unrotated cell has its top-left at `origin` (surface
// coordinates, rotation applied about it); limit, when given, bounds the
// pixels that may change.
void RenderLine(Dc& dc, Clip& clip, QPointF origin, std::u16string_view text, bool opaque,
                const std::vector<int>& advances, const QRect* limit)
{
  auto impl = FontOf(dc);
  int width = 0;
  for (int a : advances)
    width += a;
  // The cell height has no external leading in it, and the width is the plain sum of the advances,
  // so the caller's own spacing also sets how far the background and underline reach.
  int height = impl->ascent + impl->descent;
  QTransform transform;
  transform.translate(origin.x(), origin.y());
  // Qt turns clockwise for a positive angle when y points down, so the sign is flipped to make
  // positive font angles turn counter-clockwise.
  transform.rotate(-impl->angle);
  // The box is taken after rotation and padded by two pixels plus one widest character, so that
  // glyphs reaching past their advances are not cut off. It sizes the masks, so clipping it first
  // also keeps them small.
  QRect bounds = transform.mapRect(QRectF(-2, -2, width + impl->maxCharWidth + 4, height + 4)).toAlignedRect();
  bounds &= clip.Box();
  if (limit)
    bounds &= *limit;
  // Empty text leaves here before the opaque fill, so it paints no background cell either.
  if (bounds.isEmpty() || text.empty())
    return;
  // Qt applies the left factor first: cell coordinates go to the surface, then shift so that the
  // top-left of bounds becomes pixel (0, 0) of the mask image.
  QTransform local = transform * QTransform::fromTranslate(-bounds.left(), -bounds.top());
  if (opaque) {
    Mask back(bounds);
    QPainter painter(&back.Image());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setTransform(local);
    painter.fillRect(QRectF(0, 0, width, height), Qt::black);
    // The painter is still in scope here, so it must be ended by hand before the mask's image is
    // used. The glyph painter below ends with its block instead.
    painter.end();
    back.Apply(clip, R2_COPYPEN, ToPixel(dc.state.bkColor));
  }
  Mask glyphs(bounds);
  {
    QPainter painter(&glyphs.Image());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setTransform(local);
    painter.setFont(impl->font);
    painter.setPen(Qt::black);
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // A high surrogate is drawn together with the unit after it, as one character. Both units
      // have an entry in advances, so with advances 7, 12, 0 for a letter and a pair, x goes 0, 7,
      // 19.
      size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
      char16_t c = text[i];
      // Blanks and control characters draw nothing, which avoids a missing-glyph box for tabs and
      // line ends, but they still move x by their advance.
      if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
        painter.drawText(QPointF(x, impl->ascent), QString::fromUtf16(text.data() + i, static_cast<qsizetype>(n)));
      x += advances[i];
      if (n == 2) {
        x += advances[i + 1];
        ++i;
      }
    }
    // Underline and strike-out run the whole line, as GDI draws them.
    if (impl->lf.lfUnderline || impl->lf.lfStrikeOut) {
      QFontMetrics m(impl->font);
      // A line width of zero would make the bar vanish, hence at least one pixel. The bars go
      // through the same transform as the glyphs and so turn with the text.
      int thickness = std::max(1, m.lineWidth());
      if (impl->lf.lfUnderline)
        painter.fillRect(QRectF(0, impl->ascent + m.underlinePos(), width, thickness), Qt::black);
      if (impl->lf.lfStrikeOut)
        painter.fillRect(QRectF(0, impl->ascent - m.strikeOutPos(), width, thickness), Qt::black);
    }
  }
  glyphs.Apply(clip, R2_COPYPEN, ToPixel(dc.state.textColor));
}

// The cell's top-left for a reference point and the DC's text alignment.
QPointF CellOrigin(Dc& dc, int refX, int refY, int width, const FontImpl& impl)
{
  UINT align = dc.state.textAlign;
  double dx = 0, dy = 0;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE the TA_BOTTOM bit, so the wider value has
  // to be compared in full before the single bit is tested.
  if ((align & TA_CENTER) == TA_CENTER)
    dx = -width / 2;
  else if (align & TA_RIGHT)
    dx = -width;
  if ((align & TA_BASELINE) == TA_BASELINE)
    dy = -impl.ascent;
  else if (align & TA_BOTTOM)
    dy = -(impl.ascent + impl.descent);
  double a = impl.angle * M_PI / 180.0;
  // Rotate the offset with the text (counter-clockwise, y down).
  double rx = dx * std::cos(a) + dy * std::sin(a);
  // With an angle of 90, dx = -10 and dy = 0, this gives rx = 0 and ry = 10: the cell starts ten
  // pixels below the reference point and the text runs up to end at it.
  double ry = -dx * std::sin(a) + dy * std::cos(a);
  return QPointF(refX + std::round(rx), refY + std::round(ry));
}

QRect SurfaceRect(Dc& dc, const RECT& r)
{
  // Only the corner is mapped by SX and SY. The width and height are taken over unchanged, one
  // unit to one surface pixel.
  int l = dc.SX(r.left), t = dc.SY(r.top);
  return QRect(l, t, r.right - r.left, r.bottom - r.top);
}

BOOL TextOutImpl(Dc& dc, int x, int y, UINT options, const RECT* rect, std::u16string_view text, const INT* dx)
{
  auto impl = FontOf(dc);
  Clip clip(dc);
  if (!clip.surface)
    return FALSE;
  std::vector<int> advances;
  // The caller's dx replaces the font's advances and the extra character spacing altogether. It
  // must hold one entry for each UTF-16 unit of text.
  if (dx)
    advances.assign(dx, dx + text.size());
  else
    advances = Advances(*impl, text, dc.state.charExtra);
  int width = 0;
  for (int a : advances)
    width += a;
  bool updateCp = (dc.state.textAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the x and y passed in are ignored in favour of the current position.
  if (updateCp) {
    x = dc.state.current.x;
    y = dc.state.current.y;
  }
  QRect limit;
  if (rect)
    limit = SurfaceRect(dc, *rect);
  // This fill depends on the option alone, not on the background mode, and it comes before the
  // text so as not to cover it. It also happens for empty text, which makes an empty string a way
  // to fill a rectangle.
  if ((options & ETO_OPAQUE) && rect) {
    Brush brush;
    brush.color = dc.state.bkColor;
    FillSurfaceRect(dc, limit, brush, PATCOPY);
  }
  QPointF origin = CellOrigin(dc, dc.SX(x), dc.SY(y), width, *impl);
  RenderLine(dc, clip, origin, text, dc.state.bkMode == OPAQUE, advances,
             (options & ETO_CLIPPED) && rect ? &limit : nullptr);
  if (updateCp) {
    // TA_CENTER masks both horizontal bits. From x = 100 with a width of 40, left-aligned text
    // moves the position to 140 and right-aligned text to 60; centred text leaves it alone.
    UINT h = dc.state.textAlign & TA_CENTER;
    if (h == TA_LEFT)
      dc.state.current.x = x + width;
    else if (h == TA_RIGHT)
      dc.state.current.x = x - width;
  }
  return TRUE;
}

// --- DrawText layout

struct Line {
  std::u16string text;
  int width = 0;
};

int Width(const FontImpl& impl, Dc& dc, std::u16string_view text)
{
  int w = 0;
  for (int a : Advances(impl, text, dc.state.charExtra))
    w += a;
  return w;
}

std::u16string ExpandTabs(std::u16string_view text, const FontImpl& impl, Dc& dc, int lineStartWidth)
{
  (void)lineStartWidth;
  std::u16string out;
  // Tab stops lie eight average characters apart. With an average of 7 a stop comes every 56
  // pixels, so text 60 wide goes on to 112; with spaces 6 wide that takes nine of them and ends at
  // 114.
  int tab = 8 * std::max(1, impl.aveCharWidth);
  for (char16_t c : text) {
    if (c != u'\t') {
      out.push_back(c);
      continue;
    }
    int w = Width(impl, dc, out);
    // At least 1, or a space of no width would keep the loop below from ending.
    int space = std::max(1, Width(impl, dc, u" "));
    int target = (w / tab + 1) * tab;
    while (w < target) {
      out.push_back(u' ');
      w += space;
    }
  }
  return out;
}

// Removes & prefixes ("&&" is one "&").
std::u16string StripPrefixes(std::u16string_view text)
{
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      // A single & is dropped and the character after it is kept by the next turn: "A&&B &C&"
      // becomes "A&B C".
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Breaks one paragraph into lines no wider than `limit` at spaces; a word
// wider than the line is broken between characters.
void WordBreak(const FontImpl& impl, Dc& dc, std::u16string_view text, int limit, std::vector<Line>& lines)
{
  // With characters 10 wide and a limit of 50, "hello big world" gives "hello", "big" and "world":
  // "hello big" is 90 wide, so the break falls back to the space before it.
  size_t start = 0;
  while (true) {
    std::u16string_view rest = text.substr(start);
    if (Width(impl, dc, rest) <= limit) {
      lines.push_back({std::u16string(rest), Width(impl, dc, rest)});
      return;
    }
    // The longest prefix ending before a space that fits.
    size_t breakAt = std::u16string_view::npos;
    for (size_t i = 1; i <= rest.size(); ++i) {
      if (i < rest.size() && rest[i] != u' ')
        continue;
      std::u16string_view candidate = rest.substr(0, i);
      // Trailing spaces do not count against the limit, so a word that just fits is not pushed
      // down by the space behind it.
      while (!candidate.empty() && candidate.back() == u' ')
        candidate.remove_suffix(1);
      if (Width(impl, dc, candidate) > limit)
        break;
      breakAt = i;
    }
    size_t take;
    // A prefix of nothing but spaces is no use as a break, since it would give an empty line, so
    // it is handled like a word that is too long.
    if (breakAt == std::u16string_view::npos ||
        rest.substr(0, breakAt).find_first_not_of(u' ') == std::u16string_view::npos) {
      // No space fits: as many characters as fit (at least one).
      take = 1;
      // Starting from one character guarantees progress even when the limit is zero or negative.
      while (take < rest.size() && Width(impl, dc, rest.substr(0, take + 1)) <= limit)
        ++take;
    } else {
      take = breakAt;
    }
    std::u16string_view line = rest.substr(0, take);
    while (!line.empty() && line.back() == u' ')
      line.remove_suffix(1);
    lines.push_back({std::u16string(line), Width(impl, dc, line)});
    start += take;
    // The spaces at the break belong to neither line. If they were the last of the text, the check
    // below ends without adding an empty line.
    while (start < text.size() && text[start] == u' ')
      ++start;
    if (start >= text.size())
      return;
  }
}

std::u16string EndEllipsis(const FontImpl& impl, Dc& dc, std::u16string_view text, int limit)
{
  std::u16string_view kept = text;
  // The candidate is measured with its dots. When nothing fits, the result is the dots alone,
  // which may still be wider than the limit.
  while (!kept.empty() && Width(impl, dc, std::u16string(kept) + u"...") > limit)
    kept.remove_suffix(1);
  return std::u16string(kept) + u"...";
}

std::u16string PathEllipsis(const FontImpl& impl, Dc& dc, std::u16string_view text, int limit)
{
  size_t slash = text.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos)
    return EndEllipsis(impl, dc, text, limit);
  // The tail keeps its separator and is never shortened; only the head gives way, as in
  // "C:\docs\file.txt" to "C:\d...\file.txt". A long last part can therefore still exceed the
  // limit.
  std::u16string_view head = text.substr(0, slash), tail = text.substr(slash);
  while (!head.empty() && Width(impl, dc, std::u16string(head) + u"..." + std::u16string(tail)) > limit)
    head.remove_suffix(1);
  return std::u16string(head) + u"..." + std::u16string(tail);
}

int DrawTextImpl(Dc& dc, std::u16string& text, LPRECT rect, UINT format)
{
  auto impl = FontOf(dc);
  TEXTMETRICW tm = MetricsOf(*impl);
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int limit = rect->right - rect->left;
  if (text.empty()) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top + ((format & DT_SINGLELINE) ? lineHeight : 0);
    }
    return lineHeight;
  }
  std::u16string shown = (format & DT_NOPREFIX) ? text : StripPrefixes(text);
  if (format & DT_EXPANDTABS)
    shown = ExpandTabs(shown, *impl, dc, 0);
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back({shown, Width(*impl, dc, shown)});
  } else {
    size_t start = 0;
    while (true) {
      size_t end = shown.find_first_of(u"\r\n", start);
      std::u16string_view paragraph =
          std::u16string_view(shown).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
      if ((format & DT_WORDBREAK) && !paragraph.empty())
        WordBreak(*impl, dc, paragraph, limit, lines);
      else
        lines.push_back({std::u16string(paragraph), Width(*impl, dc, paragraph)});
      if (end == std::u16string::npos)
        break;
      // "\r\n" counts as one break, while a lone "\r" or "\n" is a break of its own. A break at
      // the very end adds no further empty line.
      start = end + ((shown[end] == u'\r' && end + 1 < shown.size() && shown[end + 1] == u'\n') ? 2 : 1);
      if (start >= shown.size())
        break;
    }
  }
  bool ellipsis = (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  bool modified = false;
  if (ellipsis) {
    for (Line& line : lines) {
      if (line.width <= limit)
        continue;
      line.text = (format & DT_PATH_ELLIPSIS) ? PathEllipsis(*impl, dc, line.text, limit)
                                              : EndEllipsis(*impl, dc, line.text, limit);
      // Measured again because alignment and DT_CALCRECT below rely on the width of the shortened
      // text.
      line.width = Width(*impl, dc, line.text);
      modified = true;
    }
  }
  // Only the first line goes back to the caller, and only if an ellipsis was put in. Its prefixes
  // are already stripped and its tabs expanded if that was asked for.
  if ((format & DT_MODIFYSTRING) && modified && !lines.empty())
    text = lines.front().text;
  int maxWidth = 0;
  for (const Line& line : lines)
    maxWidth = std::max(maxWidth, line.width);
  int total = lineHeight * static_cast<int>(lines.size());
  // Measuring returns before a Clip is made, so it draws nothing and needs no surface. The old
  // right edge has already served as the wrapping limit.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    // In a rectangle 40 high, a line of 16 starts 12 down when centred and 24 down at the bottom.
    if (format & DT_VCENTER)
      top = rect->top + (rect->bottom - rect->top - total) / 2;
    else if (format & DT_BOTTOM)
      top = rect->bottom - total;
  }
  Clip clip(dc);
  if (!clip.surface)
    return 0;
  QRect bounds = SurfaceRect(dc, *rect);
  const QRect* limitRect = (format & DT_NOCLIP) ? nullptr : &bounds;
  UINT savedAlign = dc.state.textAlign;
  dc.state.textAlign = TA_TOP | TA_LEFT;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (limit - line.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - line.width;
    int y = top + lineHeight * static_cast<int>(i);
    std::vector<int> advances = Advances(*impl, line.text, dc.state.charExtra);
    RenderLine(dc, clip, QPointF(dc.SX(x), dc.SY(y)), line.text, dc.state.bkMode == OPAQUE, advances, limitRect);
  }
  dc.state.textAlign = savedAlign;
  // The result runs from the rectangle's top to the bottom of the text: 12 + 16 = 28 for the
  // centred line above.
  if (format & (DT_VCENTER | DT_BOTTOM))
    return top - rect->top + total;
  return total;
}

}  // namespace

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx)
{
  auto dc = FindDc(hdc);
  if (!dc || (c > 0 && !lpString))
    return FALSE;
  return TextOutImpl(*dc, x, y, options, lprect, std::u16string_view(lpString ? lpString : u"", c), lpDx);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
  // Checked before the cast, which would turn a negative count into a huge unsigned one.
  if (c < 0)
    return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
  if (c < 0 || (c > 0 && !lpString))
    return FALSE;
  std::u16string wide =
      win::MultiByteToWide(CP_ACP, std::string_view(lpString ? lpString : "", static_cast<size_t>(c)));
  // The count passed on is that of the converted text, since in a multi-byte code page it can
  // differ from c.
  return ExtTextOutW(hdc, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
  auto dc = FindDc(hdc);
  if (!dc || !lprc || (!lpchText && cchText != 0))
    return 0;
  std::u16string text = WideOf(lpchText, cchText);
  size_t original = text.size();
  int result = DrawTextImpl(*dc, text, lprc, format);
  // The buffer is written only if the text really changed, so it has to be writable only in that
  // case. For five characters at most eight are copied, and the terminator takes the ninth place.
  if ((format & DT_MODIFYSTRING) && lpchText && text != WideOf(lpchText, cchText)) {
    // The caller's buffer holds the text and room for four more characters.
    size_t n = std::min(text.size(), original + 3);
    auto* out = const_cast<LPWSTR>(lpchText);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
  }
  return result;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
  if (!lpchText && cchText != 0)
    return 0;
  std::string narrow = cchText < 0 ? std::string(lpchText) : std::string(lpchText, static_cast<size_t>(cchText));
  std::u16string wide = win::MultiByteToWide(CP_ACP, narrow);
  // The wide text is a temporary copy, so DT_MODIFYSTRING is taken off and the caller's narrow
  // buffer stays as it was.
  return DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), lprc, format & ~DT_MODIFYSTRING);
}

}  // extern "C"

namespace win::gdi {
void DrawTextLine(Dc& dc, Clip& clip, int x, int y, std::u16string_view text, bool opaque,
                  const std::vector<int>* advances)
{
  // Here x and y are already surface coordinates of the cell's top-left; text alignment and the
  // current position play no part. Advances passed in need one entry per UTF-16 unit, as
  // RenderLine indexes them without a check.
  std::vector<int> a = advances ? *advances : Advances(*FontOf(dc), text, dc.state.charExtra);
  RenderLine(dc, clip, QPointF(x, y), text, opaque, a, nullptr);
}
}  // namespace win::gdi
