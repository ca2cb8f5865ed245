// "Edit": single- and multi-line text with selection and caret, read-only,
// password and number styles, a text limit and one level of undo. There is
// no clipboard here: cut, copy and paste do nothing.
#include <algorithm>
#include <vector>

#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"
#include "win/codepage.h"
#include "win/commctrl.h"

namespace win::user::controls {
namespace {

// One displayed row as a span of the text. Rows tile the text without gaps: start + length +
// breakLen is the start of the next. In a multi-line edit "ab\r\ncd" gives {0, 2, 2} and {4, 2,
// 0}.
struct Line {
  size_t start = 0;
  size_t length = 0;    // without the break
  size_t breakLen = 0;  // "\r\n" 2, "\n" 1, a soft wrap 0
};

// State of one edit window. Positions are UTF-16 offsets into text, and anchor and caret must not
// pass its end. lines is derived data: Relayout has to run after a change to the text, font, style
// or formatting width, before a position is mapped to a point or back. From WM_CREATE on it holds
// at least one line.
struct EditState {
  std::u16string text;
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  // Counted in UTF-16 units of the whole text. ReplaceSelection enforces it; SetText does not look
  // at it.
  size_t limit = 30000;
  bool modified = false;
  char16_t passwordChar = 0;
  // Borrowed from whoever sent WM_SETFONT and not deleted here; null means the default font.
  HFONT font = nullptr;
  bool focused = false;
  // True while a drag that began with a button press in this window is extending the selection.
  bool tracking = false;
  // Pixels the text is shifted to the left; firstLine is the vertical counterpart, counted in
  // rows.
  int scrollX = 0;
  size_t firstLine = 0;
  int leftMargin = 1;
  int rightMargin = 1;
  // When set, rect replaces the client area and margins as the area the text is laid out in.
  bool customRect = false;
  RECT rect{};
  bool canUndo = false;
  // A copy of the whole earlier text with its selection, swapped with the current one on undo.
  std::u16string undoText;
  size_t undoAnchor = 0;
  size_t undoCaret = 0;
  std::vector<Line> lines;
  HWND combo = nullptr;  // the combo box this edit is part of
  std::u16string cue;
  bool cueWhenFocused = false;
};

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool Multi(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND hwnd) { return (Style(hwnd) & ES_READONLY) != 0; }

// The caret may stand before the anchor after a backward selection, so code that needs an ordered
// range goes through these two.
size_t SelStart(const EditState* s) { return std::min(s->anchor, s->caret); }
size_t SelEnd(const EditState* s) { return std::max(s->anchor, s->caret); }

HFONT FontOf(const EditState* s) { return s->font ? s->font : DefaultFont(); }

RECT FormatRect(HWND hwnd, const EditState* s)
{
  if (s->customRect)
    return s->rect;
  RECT rc;
  GetClientRect(hwnd, &rc);
  rc.left += s->leftMargin;
  rc.right -= s->rightMargin;
  // Margins wider than the client area give an empty rectangle instead of a negative width.
  if (rc.right < rc.left)
    rc.right = rc.left;
  return rc;
}

// Either way of asking for horizontal scrolling turns wrapping off, so rows are wrapped or
// scrolled sideways, not both.
bool WordWrap(HWND hwnd)
{
  DWORD style = Style(hwnd);
  return (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL) && !(style & WS_HSCROLL);
}

// What a piece of text shows: password characters in place of the text.
std::u16string Shown(const EditState* s, size_t start, size_t length)
{
  // One mask per UTF-16 unit, so offsets into the shown text match offsets into the real one.
  if (s->passwordChar)
    return std::u16string(length, s->passwordChar);
  return s->text.substr(start, length);
}

// Keeps the font selected for the object's lifetime, so a loop can measure many pieces with one
// DC. The font must outlive it.
class TextDC {
public:
  explicit TextDC(HFONT font) : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, font)) {}
  ~TextDC()
  {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  TextDC(const TextDC&) = delete;
  TextDC& operator=(const TextDC&) = delete;
  int Width(const std::u16string& t) const
  {
    SIZE size{0, 0};
    if (!t.empty())
      GetTextExtentPoint32W(dc_, t.c_str(), static_cast<int>(t.size()), &size);
    return size.cx;
  }
  // How many characters of t fit in `width` pixels.
  size_t Fit(const std::u16string& t, int width) const
  {
    if (t.empty())
      return 0;
    INT fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc_, t.c_str(), static_cast<int>(t.size()), width, &fit, nullptr, &size);
    return static_cast<size_t>(std::max(0, fit));
  }

private:
  HDC dc_;
  HGDIOBJ old_;
};

// Rebuilds every row from the text. A single-line edit gets one row over everything. A multi-line
// edit is split at hard breaks first, and each paragraph is then wrapped to the formatting width
// if wrapping is on.
void Relayout(HWND hwnd, EditState* s)
{
  s->lines.clear();
  if (!Multi(hwnd)) {
    s->lines.push_back({0, s->text.size(), 0});
    return;
  }
  bool wrap = WordWrap(hwnd);
  RECT fr = FormatRect(hwnd, s);
  // At least one pixel, so a collapsed rectangle still gives the wrapping a usable width.
  int width = std::max(1, static_cast<int>(fr.right - fr.left));
  TextDC dc(FontOf(s));
  size_t i = 0;
  const std::u16string& t = s->text;
  for (;;) {
    size_t end = i;
    while (end < t.size() && t[end] != u'\r' && t[end] != u'\n')
      ++end;
    size_t breakLen = 0;
    // "\r\n" counts as one break of two units, while a lone "\r" or "\n" is a break of one.
    if (end < t.size())
      breakLen = (t[end] == u'\r' && end + 1 < t.size() && t[end + 1] == u'\n') ? 2 : 1;
    // Soft wraps inside the paragraph [i, end).
    size_t p = i;
    while (wrap && end - p > 0) {
      std::u16string rest = t.substr(p, end - p);
      size_t fit = dc.Fit(rest, width);
      if (fit >= rest.size())
        break;
      size_t cut = fit;
      // Backs up from the last character that fits to a word boundary. With room for 8 characters,
      // "hello big world" starts at 8, inside "big", and stops at 6, so the rows become "hello ",
      // "big " and "world".
      while (cut > 0 && rest[cut] != u' ' && rest[cut - 1] != u' ')
        --cut;
      // No boundary was found, so the word is wider than the row and is split where it stops
      // fitting. Taking at least one character keeps the loop moving even when none fits.
      if (cut == 0)
        cut = std::max<size_t>(fit, 1);
      size_t lineLen = cut;
      // Spaces at a wrap stay at the end of the line.
      while (lineLen < rest.size() && rest[lineLen] == u' ')
        ++lineLen;
      // Only spaces were left over, so the whole rest becomes the last row of the paragraph,
      // pushed below.
      if (lineLen >= rest.size())
        break;
      s->lines.push_back({p, lineLen, 0});
      p += lineLen;
    }
    // The last row of a paragraph carries its hard break. An empty paragraph also passes here and
    // gives a row of length 0.
    s->lines.push_back({p, end - p, breakLen});
    if (end >= t.size())
      break;
    i = end + breakLen;
    // A text that ends in a break gets an empty row after it for the caret to stand on: "ab\r\n"
    // gives {0, 2, 2} and {4, 0, 0}.
    if (i >= t.size()) {
      s->lines.push_back({i, 0, 0});
      break;
    }
  }
}

// Searches from the back for the last row starting at or before pos. With rows starting at 0, 6
// and 10, position 5 is in row 0 and position 6 in row 1.
size_t LineOf(const EditState* s, size_t pos)
{
  for (size_t i = s->lines.size(); i-- > 0;)
    if (s->lines[i].start <= pos) {
      // The end of a soft-wrapped line belongs to the next line.
      return i;
    }
  return 0;
}

int LineHeightOf(const EditState* s) { return LineHeight(FontOf(s)); }

int AlignOffset(HWND hwnd, const EditState* s, const Line& line, const TextDC& dc)
{
  DWORD style = Style(hwnd);
  if (!(style & (ES_CENTER | ES_RIGHT)))
    return 0;
  RECT fr = FormatRect(hwnd, s);
  int width = fr.right - fr.left;
  int w = dc.Width(Shown(s, line.start, line.length));
  // Text that fills or exceeds the width starts at the left edge, so the offset is never negative.
  // Text 40 wide in a width of 100 is moved by 60 when right-aligned and by 30 when centred.
  if (w >= width)
    return 0;
  return (style & ES_RIGHT) ? width - w : (width - w) / 2;
}

// Gives the top left of the character at pos in client coordinates. The point may lie outside the
// formatting rectangle; EnsureCaretVisible relies on that to see how far to scroll.
POINT PosToPoint(HWND hwnd, const EditState* s, size_t pos)
{
  RECT fr = FormatRect(hwnd, s);
  size_t li = LineOf(s, pos);
  const Line& line = s->lines[li];
  TextDC dc(FontOf(s));
  // A position inside the line break is placed at the end of the visible text.
  size_t in = std::min(pos - line.start, line.length);
  int x = fr.left + AlignOffset(hwnd, s, line, dc) + dc.Width(Shown(s, line.start, in)) - s->scrollX;
  // Both indexes are made signed first, since a row above the first visible one needs a negative
  // offset.
  int y = fr.top + (static_cast<int>(li) - static_cast<int>(s->firstLine)) * LineHeightOf(s);
  return {x, y};
}

// The reverse of PosToPoint. Points outside the text are clamped to the nearest row and to the
// ends of that row.
size_t PointToPos(HWND hwnd, const EditState* s, POINT pt)
{
  RECT fr = FormatRect(hwnd, s);
  int lh = LineHeightOf(s);
  // A point above the rectangle counts as the row just above the first visible one, so dragging
  // past the top edge moves the selection up a row per mouse move.
  int row = pt.y < fr.top ? -1 : (pt.y - fr.top) / lh;
  int64_t li = static_cast<int64_t>(s->firstLine) + row;
  li = std::clamp<int64_t>(li, 0, static_cast<int64_t>(s->lines.size()) - 1);
  const Line& line = s->lines[static_cast<size_t>(li)];
  TextDC dc(FontOf(s));
  int x = pt.x - fr.left - AlignOffset(hwnd, s, line, dc) + s->scrollX;
  size_t best = 0;
  int prev = 0;
  for (size_t i = 1; i <= line.length; ++i) {
    int w = dc.Width(Shown(s, line.start, i));
    // Picks the nearer edge of a character. With edges at 0, 8 and 16 the midpoints are 4 and 12,
    // so x = 10 gives position 1 and x = 13 gives position 2.
    if (x < (prev + w + 1) / 2)
      break;
    best = i;
    prev = w;
  }
  return line.start + best;
}

// The caret is shared by the whole message queue, so it is moved only while this edit has the
// focus.
void UpdateCaret(HWND hwnd, const EditState* s)
{
  if (!s->focused)
    return;
  POINT pt = PosToPoint(hwnd, s, s->caret);
  SetCaretPos(pt.x, pt.y);
}

// Changes only the scroll offsets. The rows must be up to date, and callers follow with Refresh to
// show the result.
void EnsureCaretVisible(HWND hwnd, EditState* s)
{
  RECT fr = FormatRect(hwnd, s);
  int lh = LineHeightOf(s);
  if (Multi(hwnd)) {
    size_t li = LineOf(s, s->caret);
    size_t visible = static_cast<size_t>(std::max(1, static_cast<int>((fr.bottom - fr.top) / lh)));
    if (li < s->firstLine)
      s->firstLine = li;
    // Puts the caret's row at the bottom: with 5 visible rows and the caret in row 7, the first
    // row becomes 3.
    if (li >= s->firstLine + visible)
      s->firstLine = li - visible + 1;
  }
  if (!WordWrap(hwnd)) {
    POINT pt = PosToPoint(hwnd, s, s->caret);
    int width = fr.right - fr.left;
    // Scrolls a quarter of the width further than needed, so typing at the edge does not shift the
    // text on each character. In a width of 200, a caret exactly at the right edge scrolls by 0 +
    // 1 + 50 = 51 pixels.
    if (pt.x < fr.left)
      s->scrollX -= (fr.left - pt.x) + width / 4;
    else if (pt.x >= fr.right)
      s->scrollX += (pt.x - fr.right) + 1 + width / 4;
    if (s->scrollX < 0)
      s->scrollX = 0;
  } else {
    // Wrapped rows are not scrolled sideways, so an offset left from an unwrapped style is
    // dropped.
    s->scrollX = 0;
  }
}

// Repaints the whole client area and moves the caret, but computes no layout, so it comes after
// Relayout and EnsureCaretVisible.
void Refresh(HWND hwnd, EditState* s)
{
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateCaret(hwnd, s);
}

void NotifyEdit(HWND hwnd, const EditState* s, UINT code)
{
  // Inside a combo box the notifications go to the combo box instead of the edit's own parent.
  HWND target = s->combo ? s->combo : NotifyTarget(hwnd);
  Notify(target, hwnd, code);
}

// Overwrites the one saved step. Each typed character comes through here, so undo takes back a
// single character, not a run of typing.
void SaveUndo(EditState* s)
{
  s->undoText = s->text;
  s->undoAnchor = s->anchor;
  s->undoCaret = s->caret;
  s->canUndo = true;
}

// The styles are read at the time of insertion. If both are set, lower case wins because it is
// applied last.
std::u16string Cased(HWND hwnd, std::u16string t)
{
  DWORD style = Style(hwnd);
  if (style & ES_UPPERCASE)
    for (auto& c : t)
      c = win::ToUpper(c);
  if (style & ES_LOWERCASE)
    for (auto& c : t)
      c = win::ToLower(c);
  return t;
}

// Replaces the selection; user input honours the limit and read-only style.
void ReplaceSelection(HWND hwnd, EditState* s, std::u16string insert, bool canUndo, bool byUser)
{
  if (byUser && ReadOnly(hwnd))
    return;
  // A single-line edit takes only what comes before the first break: "ab\r\ncd" inserts "ab".
  if (!Multi(hwnd)) {
    size_t br = insert.find_first_of(u"\r\n");
    if (br != std::u16string::npos)
      insert.resize(br);
  }
  insert = Cased(hwnd, insert);
  size_t start = SelStart(s), end = SelEnd(s);
  // The limit is checked against the text left once the selection is gone. With a limit of 10, 9
  // units of text and 2 of them selected, 7 are kept, so an insert of 5 is cut to 3 and EN_MAXTEXT
  // follows.
  size_t kept = s->text.size() - (end - start);
  bool truncated = false;
  if (kept >= s->limit) {
    if (!insert.empty())
      truncated = true;
    insert.clear();
  } else if (insert.size() > s->limit - kept) {
    insert.resize(s->limit - kept);
    truncated = true;
  }
  // Nothing to remove or insert, so the undo step and the modified flag stay as they are and no
  // EN_CHANGE is sent.
  if (insert.empty() && start == end) {
    if (truncated)
      NotifyEdit(hwnd, s, EN_MAXTEXT);
    return;
  }
  // Has to come before the replacement, as it copies the old text and selection.
  if (canUndo)
    SaveUndo(s);
  s->text.replace(start, end - start, insert);
  s->caret = s->anchor = start + insert.size();
  s->modified = true;
  Relayout(hwnd, s);
  EnsureCaretVisible(hwnd, s);
  // EN_UPDATE goes out before the repaint is requested and EN_CHANGE after it. Text and rows are
  // already new at both points, so a handler that queries the edit sees the result.
  NotifyEdit(hwnd, s, EN_UPDATE);
  Refresh(hwnd, s);
  NotifyEdit(hwnd, s, EN_CHANGE);
  if (truncated)
    NotifyEdit(hwnd, s, EN_MAXTEXT);
}

// Steps over "\r\n" as one character, so the caret does not stop between its halves: in "a\r\nb"
// position 3 goes to 1, and NextPos takes 1 back to 3.
size_t PrevPos(const EditState* s, size_t pos)
{
  if (pos == 0)
    return 0;
  if (pos >= 2 && s->text[pos - 1] == u'\n' && s->text[pos - 2] == u'\r')
    return pos - 2;
  return pos - 1;
}

size_t NextPos(const EditState* s, size_t pos)
{
  if (pos >= s->text.size())
    return s->text.size();
  if (s->text[pos] == u'\r' && pos + 1 < s->text.size() && s->text[pos + 1] == u'\n')
    return pos + 2;
  return pos + 1;
}

// Only blanks, tabs and breaks separate words; punctuation counts as part of a word.
bool IsWordChar(char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; }

// Skips separators first and then the word, ending at a word's start: from the end of "one two  "
// it goes from 9 to 4.
size_t WordLeft(const EditState* s, size_t pos)
{
  while (pos > 0 && !IsWordChar(s->text[pos - 1]))
    --pos;
  while (pos > 0 && IsWordChar(s->text[pos - 1]))
    --pos;
  return pos;
}

// The opposite order to WordLeft, so it also ends at a word's start: in "one two" position 0 goes
// to 4.
size_t WordRight(const EditState* s, size_t pos)
{
  size_t n = s->text.size();
  while (pos < n && IsWordChar(s->text[pos]))
    ++pos;
  while (pos < n && !IsWordChar(s->text[pos]))
    ++pos;
  return pos;
}

// Returns the position the given number of rows away under the caret's present x, without moving
// the caret. Going above the first row gives 0, going below the last gives the end of the text.
size_t VerticalMove(HWND hwnd, EditState* s, int lines)
{
  POINT pt = PosToPoint(hwnd, s, s->caret);
  pt.y += lines * LineHeightOf(s) + LineHeightOf(s) / 2;
  size_t li = LineOf(s, s->caret);
  int64_t target = static_cast<int64_t>(li) + lines;
  if (target < 0)
    return 0;
  if (target >= static_cast<int64_t>(s->lines.size()))
    return s->text.size();
  // Keep the row in view for the hit test.
  size_t first = s->firstLine;
  // PointToPos treats everything above the rectangle as a single row, so a target further up has
  // to be made the first row for the hit test. The real first row is put back before returning.
  if (static_cast<size_t>(target) < first)
    s->firstLine = static_cast<size_t>(target);
  RECT fr = FormatRect(hwnd, s);
  // Half a line height is added to aim at the middle of the row, so the division in PointToPos
  // gives exactly that row.
  pt.y = fr.top + (static_cast<int>(target) - static_cast<int>(s->firstLine)) * LineHeightOf(s) + LineHeightOf(s) / 2;
  size_t pos = PointToPos(hwnd, s, pt);
  s->firstLine = first;
  return pos;
}

// With extend the anchor stays and the selection grows or shrinks; without it the selection
// collapses at the new position.
void MoveCaret(HWND hwnd, EditState* s, size_t pos, bool extend)
{
  s->caret = std::min(pos, s->text.size());
  if (!extend)
    s->anchor = s->caret;
  EnsureCaretVisible(hwnd, s);
  Refresh(hwnd, s);
}

// Counts whole rows only, and at least one, so the page keys still move in a very low window.
int VisibleLines(HWND hwnd, const EditState* s)
{
  RECT fr = FormatRect(hwnd, s);
  return std::max(1, static_cast<int>((fr.bottom - fr.top) / LineHeightOf(s)));
}

// Keys a combo box's edit passes on to its combo box.
bool ForwardToCombo(HWND hwnd, const EditState* s, WPARAM vk)
{
  (void)hwnd;
  if (!s->combo)
    return false;
  // Enter and Escape belong to the combo box only while its list is open. F4, the arrows and the
  // page keys go to it in both states.
  bool dropped = SendMessageW(s->combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  if (vk == VK_F4 || vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
      (dropped && (vk == VK_RETURN || vk == VK_ESCAPE))) {
    SendMessageW(s->combo, WM_KEYDOWN, vk, 0);
    return true;
  }
  return false;
}

// In a combo box the forwarded keys are used up before the edit looks at them. Up and Down move by
// rows in a multi-line edit and act as Left and Right in a single-line one.
void KeyDown(HWND hwnd, EditState* s, WPARAM vk)
{
  if (ForwardToCombo(hwnd, s, vk))
    return;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool multi = Multi(hwnd);
  switch (vk) {
  case VK_LEFT:
  case VK_UP:
    if (vk == VK_UP && multi) {
      MoveCaret(hwnd, s, VerticalMove(hwnd, s, -1), shift);
    } else if (!shift && s->anchor != s->caret && !ctrl) {
      // A plain arrow with a selection only collapses it to the near end and takes no further
      // step. Shift or Ctrl moves from the caret instead.
      MoveCaret(hwnd, s, SelStart(s), false);
    } else {
      MoveCaret(hwnd, s, ctrl ? WordLeft(s, s->caret) : PrevPos(s, s->caret), shift);
    }
    break;
  case VK_RIGHT:
  case VK_DOWN:
    if (vk == VK_DOWN && multi) {
      MoveCaret(hwnd, s, VerticalMove(hwnd, s, 1), shift);
    } else if (!shift && s->anchor != s->caret && !ctrl) {
      MoveCaret(hwnd, s, SelEnd(s), false);
    } else {
      MoveCaret(hwnd, s, ctrl ? WordRight(s, s->caret) : NextPos(s, s->caret), shift);
    }
    break;
  case VK_HOME:
    // LineOf works on displayed rows, so in wrapped text Home goes to the start of the row, not of
    // the paragraph.
    MoveCaret(hwnd, s, ctrl ? 0 : s->lines[LineOf(s, s->caret)].start, shift);
    break;
  case VK_END: {
    const Line& line = s->lines[LineOf(s, s->caret)];
    MoveCaret(hwnd, s, ctrl ? s->text.size() : line.start + line.length, shift);
    break;
  }
  case VK_PRIOR:
    if (multi)
      MoveCaret(hwnd, s, VerticalMove(hwnd, s, -VisibleLines(hwnd, s)), shift);
    break;
  case VK_NEXT:
    if (multi)
      MoveCaret(hwnd, s, VerticalMove(hwnd, s, VisibleLines(hwnd, s)), shift);
    break;
  case VK_DELETE:
    // Shift+Delete is the cut key, so it must not delete the text while cut does nothing.
    if (ReadOnly(hwnd) || shift)
      break;
    // Without a selection the next character is selected first and then removed, a "\r\n" as a
    // pair. At the end of the text the range stays empty and ReplaceSelection returns at once.
    if (s->anchor == s->caret) {
      s->anchor = s->caret;
      s->caret = NextPos(s, s->caret);
    }
    ReplaceSelection(hwnd, s, u"", true, true);
    break;
  default:
    break;
  }
}

// Handles translated characters, in which Ctrl combinations arrive as control codes. Text goes in
// and out through ReplaceSelection, with the limit and read-only checks for user input.
void CharInput(HWND hwnd, EditState* s, char16_t ch)
{
  bool multi = Multi(hwnd);
  switch (ch) {
  case 0x08:  // Backspace
    if (ReadOnly(hwnd))
      return;
    // Same approach as Delete, but backwards. The widened selection is what SaveUndo stores, so
    // undo brings the character back selected.
    if (s->anchor == s->caret) {
      s->anchor = s->caret;
      s->caret = PrevPos(s, s->caret);
    }
    ReplaceSelection(hwnd, s, u"", true, true);
    return;
  case 0x01:  // Ctrl+A
    s->anchor = 0;
    s->caret = s->text.size();
    EnsureCaretVisible(hwnd, s);
    Refresh(hwnd, s);
    return;
  case 0x1A:  // Ctrl+Z
    // Sent to the window instead of handled here, so a subclass procedure sees the undo as well.
    SendMessageW(hwnd, EM_UNDO, 0, 0);
    return;
  case u'\r':
  case u'\n':
    // Enter is stored as "\r\n" whichever of the two characters arrived. A single-line edit drops
    // it.
    if (multi)
      ReplaceSelection(hwnd, s, u"\r\n", true, true);
    return;
  case u'\t':
    if (multi)
      ReplaceSelection(hwnd, s, u"\t", true, true);
    return;
  default:
    break;
  }
  if (ch < 0x20 || ch == 0x7F)
    return;
  // Filters typed characters only; text set by WM_SETTEXT or EM_REPLACESEL is not checked for
  // digits.
  if ((Style(hwnd) & ES_NUMBER) && (ch < u'0' || ch > u'9'))
    return;
  ReplaceSelection(hwnd, s, std::u16string(1, ch), true, true);
}

void Paint(HWND hwnd, HDC dc, EditState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool enabled = IsWindowEnabled(hwnd);
  // The brush and DC colours are asked for as for a static control when the edit is read-only or
  // disabled.
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, (ReadOnly(hwnd) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Fills the whole client area, margins included, so it has to run before the clipping below.
  // WM_ERASEBKGND leaves the background to this fill.
  FillRect(dc, &rc, brush);
  Selected font(dc, FontOf(s));
  if (!enabled)
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Read once up front, because a selected run changes the DC's colour and the next plain run must
  // get this one back.
  COLORREF text = GetTextColor(dc);
  RECT fr = FormatRect(hwnd, s);
  int lh = LineHeightOf(s);
  // Without the focus the selection is kept but not highlighted, unless ES_NOHIDESEL asks for it.
  bool showSel = s->anchor != s->caret && (s->focused || (Style(hwnd) & ES_NOHIDESEL));
  size_t selStart = SelStart(s), selEnd = SelEnd(s);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  // The cue stands in only for an empty text, and with the focus only if EM_SETCUEBANNER asked for
  // that.
  if (s->text.empty() && !s->cue.empty() && (!s->focused || s->cueWhenFocused)) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    TextOutW(dc, fr.left, fr.top, s->cue.c_str(), static_cast<int>(s->cue.size()));
    return;
  }
  TextDC measure(FontOf(s));
  for (size_t li = s->firstLine; li < s->lines.size(); ++li) {
    int y = fr.top + static_cast<int>(li - s->firstLine) * lh;
    if (y >= fr.bottom)
      break;
    const Line& line = s->lines[li];
    int x = fr.left + AlignOffset(hwnd, s, line, measure) - s->scrollX;
    // Three runs: before, inside and after the selection.
    size_t cuts[4] = {line.start, std::clamp(selStart, line.start, line.start + line.length),
                      std::clamp(selEnd, line.start, line.start + line.length), line.start + line.length};
    // Clamping to the row leaves empty runs, which are skipped. Row 0 to 10 with selection 3 to 5
    // gives [0, 3), [3, 5) and [5, 10); row 10 to 20 with the same selection gives only the last
    // run, [10, 20).
    for (int run = 0; run < 3; ++run) {
      size_t a = cuts[run], b = std::max(cuts[run], cuts[run + 1]);
      if (b <= a)
        continue;
      std::u16string piece = Shown(s, a, b - a);
      bool selected = showSel && run == 1;
      if (selected) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, text);
      }
      TextOutW(dc, x, y, piece.c_str(), static_cast<int>(piece.size()));
      x += measure.Width(piece);
    }
  }
}

LRESULT GetLine(HWND hwnd, EditState* s, WPARAM line, LPWSTR buffer)
{
  if (!buffer)
    return 0;
  // The caller passes the capacity in the first WORD of the buffer, so it has to be read before
  // the text overwrites it.
  size_t max = *reinterpret_cast<WORD*>(buffer);
  std::u16string t;
  if (!Multi(hwnd)) {
    t = s->text;
  } else {
    if (line >= s->lines.size())
      return 0;
    t = s->text.substr(s->lines[line].start, s->lines[line].length);
  }
  size_t n = std::min(max, t.size());
  std::copy_n(t.data(), n, buffer);
  // The NUL is written only if there is room: "abcd" into a capacity of 4 copies 4 units and no
  // NUL.
  if (n < max)
    buffer[n] = u'\0';
  return static_cast<LRESULT>(n);
}

// Replaces everything without the limit, the case styles or notifications, and drops the undo
// step. The positions go back to 0 before the layout, since the old ones may lie past the end of
// the new text.
void SetText(HWND hwnd, EditState* s, LPCWSTR text)
{
  s->text = ToString(text);
  s->anchor = s->caret = 0;
  s->scrollX = 0;
  s->firstLine = 0;
  s->modified = false;
  s->canUndo = false;
  Relayout(hwnd, s);
  Refresh(hwnd, s);
}

}  // namespace

// The state lives from WM_NCCREATE to WM_NCDESTROY, and each message in between works on it.
// Outside that span, as for the WM_GETMINMAXINFO that can precede WM_NCCREATE, messages go to
// DefWindowProcW.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
    AttachState<EditState>(hwnd);
  EditState* s = StateOf<EditState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CREATE: {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    DWORD style = static_cast<DWORD>(cs->style);
    // The password style is ignored in a multi-line edit, matching EM_SETPASSWORDCHAR, which
    // refuses one.
    if ((style & ES_PASSWORD) && !(style & ES_MULTILINE))
      s->passwordChar = u'*';
    s->text = ToString(cs->lpszName);
    Relayout(hwnd, s);
    return 0;
  }
  case WM_NCDESTROY:
    // Frees the state, so s must not be used after this call.
    DetachState<EditState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case EDX_SETCOMBO:
    s->combo = reinterpret_cast<HWND>(wParam);
    return 0;
  case WM_GETDLGCODE: {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    // The message is present only when the dialog manager asks about a particular key; a general
    // query passes null.
    if (m && m->message == WM_KEYDOWN) {
      // Enter is claimed only with ES_WANTRETURN in a multi-line edit; otherwise the dialog may
      // use it for its default button.
      if (m->wParam == VK_RETURN && Multi(hwnd) && (Style(hwnd) & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
      // With the list open, Enter and Escape are claimed so that they reach the combo box through
      // KeyDown instead of acting on the dialog.
      if (s->combo && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) &&
          SendMessageW(s->combo, CB_GETDROPPEDSTATE, 0, 0))
        code |= DLGC_WANTMESSAGE;
    }
    return code;
  }
  case WM_SIZE:
    Relayout(hwnd, s);
    EnsureCaretVisible(hwnd, s);
    Refresh(hwnd, s);
    return 0;
  case WM_STYLECHANGED:
    // Wrapping, alignment and the multi-line style are read from the window each time, so a style
    // change can make the stored rows stale.
    Relayout(hwnd, s);
    Refresh(hwnd, s);
    return 0;
  case WM_ENABLE:
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    // WM_PRINTCLIENT brings its own DC in wParam. For WM_PAINT a zero is passed, so that
    // BeginPaint runs and validates the update region.
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    Relayout(hwnd, s);
    // A caret's height is fixed when it is created, so a new font needs a new caret, which starts
    // hidden.
    if (s->focused) {
      DestroyCaret();
      CreateCaret(hwnd, nullptr, 1, LineHeightOf(s));
      ShowCaret(hwnd);
    }
    if (LOWORD(lParam))
      InvalidateRect(hwnd, nullptr, TRUE);
    UpdateCaret(hwnd, s);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETTEXT: {
    // Sets the text DefWindowProcW keeps as well. WM_GETTEXT is answered from s->text, not from
    // that copy.
    DefWindowProcW(hwnd, msg, wParam, lParam);
    SetText(hwnd, s, reinterpret_cast<LPCWSTR>(lParam));
    // Only a single-line edit reports a text set by the program.
    if (!Multi(hwnd)) {
      NotifyEdit(hwnd, s, EN_UPDATE);
      NotifyEdit(hwnd, s, EN_CHANGE);
    }
    return TRUE;
  }
  case WM_GETTEXT:
    return CopyOut(s->text, reinterpret_cast<LPWSTR>(lParam), wParam);
  case WM_GETTEXTLENGTH:
    return static_cast<LRESULT>(s->text.size());
  case WM_SETFOCUS:
    // Set before UpdateCaret, which does nothing without the focus. The caret is placed before it
    // is shown, so it does not appear at a wrong spot.
    s->focused = true;
    CreateCaret(hwnd, nullptr, 1, LineHeightOf(s));
    UpdateCaret(hwnd, s);
    ShowCaret(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyEdit(hwnd, s, EN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    s->tracking = false;
    HideCaret(hwnd);
    DestroyCaret();
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyEdit(hwnd, s, EN_KILLFOCUS);
    return 0;
  case WM_KEYDOWN:
    KeyDown(hwnd, s, wParam);
    return 0;
  case WM_CHAR:
    CharInput(hwnd, s, static_cast<char16_t>(wParam));
    return 0;
  case WM_LBUTTONDOWN: {
    if (GetFocus() != hwnd)
      SetFocus(hwnd);
    // SetFocus runs handlers of other windows, which may destroy this one and free s with it, so
    // the handle is checked before s is used again.
    if (!IsWindow(hwnd))
      return 0;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    size_t pos = PointToPos(hwnd, s, pt);
    MoveCaret(hwnd, s, pos, (wParam & MK_SHIFT) != 0);
    s->tracking = true;
    // The capture keeps mouse moves coming while the drag is outside the window.
    SetCapture(hwnd);
    return 0;
  }
  case WM_MOUSEMOVE:
    if (s->tracking && GetCapture() == hwnd) {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      size_t pos = PointToPos(hwnd, s, pt);
      if (pos != s->caret)
        MoveCaret(hwnd, s, pos, true);
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->tracking) {
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure.
      s->tracking = false;
      if (GetCapture() == hwnd)
        ReleaseCapture();
    }
    return 0;
  // Another window took the capture, so no button-up will arrive to end the drag.
  case WM_CAPTURECHANGED:
    s->tracking = false;
    return 0;
  case WM_LBUTTONDBLCLK: {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    size_t pos = PointToPos(hwnd, s, pt);
    // Grows both ways from the clicked position. At position 3 of "one two", between word and
    // blank, it selects "one"; between two blanks the selection is empty.
    size_t a = pos, b = pos;
    while (a > 0 && IsWordChar(s->text[a - 1]))
      --a;
    while (b < s->text.size() && IsWordChar(s->text[b]))
      ++b;
    s->anchor = a;
    s->caret = b;
    EnsureCaretVisible(hwnd, s);
    Refresh(hwnd, s);
    return 0;
  }
  case WM_CLEAR:
    // The read-only style is checked here, so the call itself is made as a program's edit.
    if (!ReadOnly(hwnd))
      ReplaceSelection(hwnd, s, u"", true, false);
    return 0;
  case WM_CUT:
  case WM_COPY:
  case WM_PASTE:
    return 0;
  case WM_UNDO:
  case EM_UNDO: {
    if (!s->canUndo)
      return FALSE;
    // Swapping instead of copying makes a second undo redo the change: after typing "b" behind
    // "a", undo gives "a" and the next one "ab" again.
    std::swap(s->text, s->undoText);
    std::swap(s->anchor, s->undoAnchor);
    std::swap(s->caret, s->undoCaret);
    s->anchor = std::min(s->anchor, s->text.size());
    s->caret = std::min(s->caret, s->text.size());
    s->modified = true;
    Relayout(hwnd, s);
    EnsureCaretVisible(hwnd, s);
    NotifyEdit(hwnd, s, EN_UPDATE);
    Refresh(hwnd, s);
    NotifyEdit(hwnd, s, EN_CHANGE);
    return TRUE;
  }
  case EM_CANUNDO:
    return s->canUndo;
  case EM_EMPTYUNDOBUFFER:
    s->canUndo = false;
    s->undoText.clear();
    return 0;
  case EM_GETSEL: {
    auto start = static_cast<DWORD>(SelStart(s));
    auto end = static_cast<DWORD>(SelEnd(s));
    if (wParam)
      *reinterpret_cast<DWORD*>(wParam) = start;
    if (lParam)
      *reinterpret_cast<DWORD*>(lParam) = end;
    // The pointers receive the full offsets; the return value has 16 bits for each, so larger ones
    // are capped at 65535.
    return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
  }
  case EM_SETSEL: {
    // Narrowed to 32 bits first, so -1 is recognised whether or not the caller extended it to 64
    // bits.
    auto start = static_cast<int64_t>(static_cast<int32_t>(wParam));
    auto end = static_cast<int64_t>(static_cast<int32_t>(lParam));
    auto len = static_cast<int64_t>(s->text.size());
    // A start of -1 only removes the selection at the caret. A negative end means the end of the
    // text, so 0 and -1 select everything. A start beyond the end is kept as a backward selection.
    if (start == -1) {
      start = end = static_cast<int64_t>(s->caret);
    } else {
      if (end < 0)
        end = len;
      start = std::clamp<int64_t>(start, 0, len);
      end = std::clamp<int64_t>(end, 0, len);
    }
    s->anchor = static_cast<size_t>(start);
    s->caret = static_cast<size_t>(end);
    // Does not scroll to the new caret; EM_SCROLLCARET is the message for that.
    Refresh(hwnd, s);
    return 0;
  }
  case EM_REPLACESEL:
    // A program may change a read-only edit, but the text limit still applies. wParam decides
    // whether the change can be undone.
    ReplaceSelection(hwnd, s, ToString(reinterpret_cast<LPCWSTR>(lParam)), wParam != 0, false);
    return 0;
  case EM_GETMODIFY:
    return s->modified;
  case EM_SETMODIFY:
    s->modified = wParam != 0;
    return 0;
  case EM_GETLINECOUNT:
    return static_cast<LRESULT>(s->lines.size());
  case EM_LINEINDEX: {
    auto line = static_cast<int64_t>(static_cast<int32_t>(wParam));
    // A negative line means the one with the caret.
    if (line < 0)
      line = static_cast<int64_t>(LineOf(s, s->caret));
    if (line >= static_cast<int64_t>(s->lines.size()))
      return -1;
    return static_cast<LRESULT>(s->lines[static_cast<size_t>(line)].start);
  }
  case EM_LINELENGTH: {
    if (!Multi(hwnd))
      return static_cast<LRESULT>(s->text.size());
    // The argument is a character position, not a row number.
    auto index = static_cast<int64_t>(static_cast<int32_t>(wParam));
    if (index < 0) {
      // The unselected part of the lines the selection touches.
      const Line& first = s->lines[LineOf(s, SelStart(s))];
      const Line& last = s->lines[LineOf(s, SelEnd(s))];
      // With rows "hello" at 0 and "world" at 7 and a selection from 2 to 9, this is 2 units
      // before it plus 12 - 9 = 3 after it, so 5.
      return static_cast<LRESULT>((SelStart(s) - first.start) +
                                  (last.start + last.length - std::min(SelEnd(s), last.start + last.length)));
    }
    if (index > static_cast<int64_t>(s->text.size()))
      return 0;
    return static_cast<LRESULT>(s->lines[LineOf(s, static_cast<size_t>(index))].length);
  }
  case EM_LINEFROMCHAR: {
    if (!Multi(hwnd))
      return 0;
    auto index = static_cast<int64_t>(static_cast<int32_t>(wParam));
    size_t pos = index < 0 ? SelStart(s) : std::min(static_cast<size_t>(index), s->text.size());
    return static_cast<LRESULT>(LineOf(s, pos));
  }
  case EM_GETLINE:
    return GetLine(hwnd, s, wParam, reinterpret_cast<LPWSTR>(lParam));
  case EM_LIMITTEXT: {
    size_t n = wParam;
    // Zero asks for the largest limit. A lower limit does not shorten text already there; it only
    // restricts later insertions.
    if (n == 0)
      n = Multi(hwnd) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
    s->limit = n;
    return 0;
  }
  case EM_GETLIMITTEXT:
    return static_cast<LRESULT>(s->limit);
  case EM_SETREADONLY: {
    DWORD style = Style(hwnd);
    DWORD next = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
    // The style bit is the only record of the read-only state, and ReadOnly reads it afresh on
    // each use.
    if (next != style)
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case EM_SETCUEBANNER:
    if (Multi(hwnd))
      return FALSE;
    s->cue = lParam ? ToString(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
    s->cueWhenFocused = wParam != 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  case EM_GETCUEBANNER: {
    if (!wParam || !lParam)
      return FALSE;
    auto* out = reinterpret_cast<LPWSTR>(wParam);
    // lParam is the buffer size including the NUL. Zero was turned away above, so the subtraction
    // cannot wrap round.
    size_t n = std::min(s->cue.size(), static_cast<size_t>(lParam) - 1);
    std::copy_n(s->cue.data(), n, out);
    out[n] = u'\0';
    return TRUE;
  }
  case EM_SETPASSWORDCHAR: {
    if (Multi(hwnd))
      return 0;
    // A zero character shows the text plainly again. The style bit is changed along with it so
    // that both agree.
    s->passwordChar = static_cast<char16_t>(wParam);
    DWORD style = Style(hwnd);
    DWORD next = wParam ? (style | ES_PASSWORD) : (style & ~static_cast<DWORD>(ES_PASSWORD));
    if (next != style)
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
    Relayout(hwnd, s);
    Refresh(hwnd, s);
    return 0;
  }
  case EM_GETPASSWORDCHAR:
    return s->passwordChar;
  case EM_GETFIRSTVISIBLELINE:
    if (Multi(hwnd))
      return static_cast<LRESULT>(s->firstLine);
    // For a single-line edit the answer is the index of the first visible character, found by a
    // hit test at the left edge.
    return static_cast<LRESULT>(PointToPos(hwnd, s, {FormatRect(hwnd, s).left, FormatRect(hwnd, s).top}));
  case EM_LINESCROLL: {
    if (!Multi(hwnd))
      return FALSE;
    int64_t first = static_cast<int64_t>(s->firstLine) + static_cast<int32_t>(lParam);
    // The last row may be scrolled up to the top of the view, but not out of it.
    first = std::clamp<int64_t>(first, 0, static_cast<int64_t>(s->lines.size()) - 1);
    s->firstLine = static_cast<size_t>(first);
    // wParam counts characters, turned into pixels by the width of an "x". Wrapped text ignores
    // it.
    if (!WordWrap(hwnd))
      s->scrollX = std::max(0, s->scrollX + static_cast<int32_t>(wParam) * TextExtent(FontOf(s), u"x").cx);
    Refresh(hwnd, s);
    return TRUE;
  }
  case EM_SCROLL: {
    if (!Multi(hwnd))
      return FALSE;
    int delta = 0;
    switch (wParam) {
    case SB_LINEUP:
      delta = -1;
      break;
    case SB_LINEDOWN:
      delta = 1;
      break;
    case SB_PAGEUP:
      delta = -VisibleLines(hwnd, s);
      break;
    case SB_PAGEDOWN:
      delta = VisibleLines(hwnd, s);
      break;
    default:
      return FALSE;
    }
    int64_t before = static_cast<int64_t>(s->firstLine);
    int64_t first = std::clamp<int64_t>(before + delta, 0, static_cast<int64_t>(s->lines.size()) - 1);
    s->firstLine = static_cast<size_t>(first);
    Refresh(hwnd, s);
    // Reports the rows really scrolled, after clamping: a page up of 5 from row 2 stops at row 0
    // and returns -2 in the low word.
    return MAKELRESULT(static_cast<WORD>(static_cast<int16_t>(first - before)), TRUE);
  }
  case EM_SCROLLCARET:
    EnsureCaretVisible(hwnd, s);
    Refresh(hwnd, s);
    return TRUE;
  case EM_GETRECT:
    if (lParam)
      *reinterpret_cast<RECT*>(lParam) = FormatRect(hwnd, s);
    return 0;
  case EM_SETRECT:
  case EM_SETRECTNP:
    if (lParam) {
      s->rect = *reinterpret_cast<const RECT*>(lParam);
      s->customRect = true;
    } else {
      s->customRect = false;
    }
    // The rectangle's width decides where rows wrap, so both messages need this. EM_SETRECTNP
    // differs only in not asking for a repaint.
    Relayout(hwnd, s);
    if (msg == EM_SETRECT)
      Refresh(hwnd, s);
    return 0;
  case EM_SETMARGINS:
    // Each margin changes only if its flag is set. EC_USEFONTINFO gives the initial margin of 1
    // pixel, whatever the font.
    if (wParam & EC_LEFTMARGIN)
      s->leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 1 : LOWORD(lParam);
    if (wParam & EC_RIGHTMARGIN)
      s->rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 1 : HIWORD(lParam);
    Relayout(hwnd, s);
    Refresh(hwnd, s);
    return 0;
  case EM_GETMARGINS:
    return MAKELRESULT(s->leftMargin, s->rightMargin);
  case EM_POSFROMCHAR: {
    // The position just past the last character is accepted, since the caret can stand there.
    if (wParam > s->text.size())
      return -1;
    POINT pt = PosToPoint(hwnd, s, wParam);
    return MAKELRESULT(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  }
  case EM_CHARFROMPOS: {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    size_t pos = PointToPos(hwnd, s, pt);
    return MAKELRESULT(static_cast<WORD>(pos), static_cast<WORD>(LineOf(s, pos)));
  }
  case EM_SETTABSTOPS:
    return TRUE;
  case EM_FMTLINES:
    return static_cast<LRESULT>(wParam != 0);
  // The text is held in a string object, with no memory handle to give out, and words are found by
  // IsWordChar, not by a callback, so these answer 0.
  case EM_GETHANDLE:
  case EM_SETHANDLE:
  case EM_GETTHUMB:
  case EM_SETWORDBREAKPROC:
  case EM_GETWORDBREAKPROC:
    return 0;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::controls
