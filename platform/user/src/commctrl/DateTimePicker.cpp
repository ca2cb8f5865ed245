// "SysDateTimePick32": the date or the time in fields that the keys and the
// stylus change one at a time.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commctrl/CommCtrlRegistry.h"
#include "controls/ControlCommon.h"
#include "win/CommCtrlDateTime.h"
#include "win/timeapi.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Shows a date or a time as three fields and edits the one that is selected. The window style
// picks one of two field tables, and drawing, hit testing, text and editing read their limits and
// widths from it. The state is attached to the window at WM_NCCREATE and detached at WM_NCDESTROY.
// Arrow keys go through Change and digits through TypeDigit; both store the value, call Settle to
// keep the date consistent, redraw and then notify the parent.
struct DateTimeState {
  SYSTEMTIME time{};
  int field = 0;
  int typed = 0;    // digits typed into the field so far
  int pending = 0;  // their value
  HFONT font = nullptr;
};

// The style constant has more than one bit, and one of them is also a style of its own, so the
// whole value must match.
bool TimeFormat(HWND hwnd) { return (StyleOf(hwnd) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }

// 2024 and 2000 are leap years, 1900 is not.
bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
int DaysIn(int year, int month)
{
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// The fields of the format: their text and their limits.
struct Field {
  WORD SYSTEMTIME::*member;
  int low;
  int high;
  int digits;
};

// Years start at 1601, where FILETIME begins. The 31 for days is only nominal: High puts the
// length of the current month in its place.
constexpr Field kDateFields[] = {
    {&SYSTEMTIME::wDay, 1, 31, 2}, {&SYSTEMTIME::wMonth, 1, 12, 2}, {&SYSTEMTIME::wYear, 1601, 9999, 4}};
constexpr Field kTimeFields[] = {
    {&SYSTEMTIME::wHour, 0, 23, 2}, {&SYSTEMTIME::wMinute, 0, 59, 2}, {&SYSTEMTIME::wSecond, 0, 59, 2}};

const Field* Fields(HWND hwnd) { return TimeFormat(hwnd) ? kTimeFields : kDateFields; }

int High(const SYSTEMTIME& t, const Field& f)
{
  return f.member == &SYSTEMTIME::wDay ? DaysIn(t.wYear, t.wMonth) : f.high;
}

// Day of week again, and the day kept inside its month.
void Settle(SYSTEMTIME& t)
{
  // The day is cut first, because SystemTimeToFileTime refuses a date such as 31 February. Going
  // from 31 January to February 2023 gives the 28th.
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
  FILETIME ft;
  SYSTEMTIME copy = t;
  // The conversion ignores the weekday going in and computes it coming back. If it fails, the old
  // weekday stays.
  if (SystemTimeToFileTime(&copy, &ft) && FileTimeToSystemTime(&ft, &copy))
    t.wDayOfWeek = copy.wDayOfWeek;
}

std::u16string FieldText(const SYSTEMTIME& t, const Field& f)
{
  // A WORD has at most five digits, so eight bytes always hold the text and its terminator. Zero
  // padding, 7 as "07", keeps the number of characters steady.
  char text[8];
  std::snprintf(text, sizeof text, f.digits == 4 ? "%04u" : "%02u", static_cast<unsigned>(t.*f.member));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Separator(HWND hwnd) { return TimeFormat(hwnd) ? u":" : u"."; }

std::u16string Text(HWND hwnd, const DateTimeState* s)
{
  std::u16string text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0)
      text += Separator(hwnd);
    text += FieldText(s->time, Fields(hwnd)[i]);
  }
  return text;
}

HFONT FontOf(const DateTimeState* s) { return s->font ? s->font : DefaultFont(); }

constexpr int kMargin = 4;

// Left edges of the three fields and the right edge of the last.
void FieldEdges(HWND hwnd, const DateTimeState* s, int edges[4])
{
  // Must add up the same widths that Paint draws with, or clicks would land on the wrong field.
  // Each separator lies between the end of one field and the next edge.
  int x = kMargin;
  for (int i = 0; i < 3; ++i) {
    edges[i] = x;
    x += TextExtent(FontOf(s), FieldText(s->time, Fields(hwnd)[i])).cx;
    if (i < 2)
      x += TextExtent(FontOf(s), Separator(hwnd)).cx;
  }
  edges[3] = x;
}

void Paint(HWND hwnd, HDC dc, const DateTimeState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  const bool enabled = IsWindowEnabled(hwnd);
  FillSolid(dc, rc, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT border = rc;
  DrawSunkenBorder(dc, border);
  HGDIOBJ old = SelectObject(dc, FontOf(s));
  SetBkMode(dc, TRANSPARENT);
  int edges[4];
  FieldEdges(hwnd, s, edges);
  const int height = LineHeight(FontOf(s));
  const int top = (rc.bottom - rc.top - height) / 2;
  const bool focused = GetFocus() == hwnd;
  for (int i = 0; i < 3; ++i) {
    const std::u16string field = FieldText(s->time, Fields(hwnd)[i]);
    // The cell ends with the field's own text, so the highlight leaves out the separator, which is
    // drawn from cell.right.
    RECT cell{edges[i], top, edges[i] + TextExtent(FontOf(s), field).cx, top + height};
    if (focused && i == s->field) {
      FillSolid(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    TextOutW(dc, cell.left, cell.top, field.c_str(), static_cast<int>(field.size()));
    if (i < 2) {
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      const std::u16string separator = Separator(hwnd);
      TextOutW(dc, cell.right, cell.top, separator.c_str(), static_cast<int>(separator.size()));
    }
  }
  // The font must not stay selected in the device context, which the caller owns.
  SelectObject(dc, old);
}

void NotifyChange(HWND hwnd, const DateTimeState* s)
{
  NMDATETIMECHANGE change{};
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  change.st = s->time;
  win::user::SendNotifyToParent(hwnd, &change.nmhdr);
}

// Steps past either end wrap round: day 31 of January plus 1 gives 1, and hour 0 minus 1 gives 23.
// The value is an int so that -1 arrives as such and not as a large WORD.
void Change(HWND hwnd, DateTimeState* s, int value)
{
  const Field& f = Fields(hwnd)[s->field];
  const int high = High(s->time, f);
  if (value > high)
    value = f.low;
  if (value < f.low)
    value = high;
  s->time.*f.member = static_cast<WORD>(value);
  Settle(s->time);
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyChange(hwnd, s);
}

// Digits typed into a field build its value; a value the field cannot hold
// starts again from the last digit. A full field passes on to the next.
void TypeDigit(HWND hwnd, DateTimeState* s, int digit)
{
  const Field& f = Fields(hwnd)[s->field];
  // Typing 1 then 2 gives 1, then 1 * 10 + 2 = 12.
  int value = s->typed == 0 ? digit : s->pending * 10 + digit;
  ++s->typed;
  // In April, 3 then 1 makes 31, above 30, so the field restarts with 1 and waits for another
  // digit.
  if (value > High(s->time, f)) {
    value = digit;
    s->typed = 1;
  }
  s->pending = value;
  // A value still too low is kept pending and not stored. For the year 2024 the steps 2, 20 and
  // 202 lie below 1601, so only the fourth digit changes the date and notifies.
  if (value >= f.low) {
    s->time.*f.member = static_cast<WORD>(value);
    Settle(s->time);
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyChange(hwnd, s);
  }
  if (s->typed >= f.digits) {
    s->typed = 0;
    // The last field stays selected, and the next digit begins it anew.
    s->field = std::min(2, s->field + 1);
  }
}

}  // namespace

LRESULT CALLBACK DateTimePickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  DateTimeState* s = StateOf<DateTimeState>(hwnd);
  // Messages can arrive before the state is attached or after it is detached; they take the
  // default path, so the cases below may use s freely.
  if (!s && msg != WM_NCCREATE)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
    s = AttachState<DateTimeState>(hwnd);
    GetLocalTime(&s->time);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    DetachState<DateTimeState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_ERASEBKGND:
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, wParam);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_GETTEXT:
    return CopyOut(Text(hwnd, s), reinterpret_cast<LPWSTR>(lParam), static_cast<size_t>(wParam));
  case WM_GETTEXTLENGTH:
    return static_cast<LRESULT>(Text(hwnd, s).size());
  case WM_GETDLGCODE:
    // Without these a dialog would keep the arrow keys and characters for its own navigation.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    // Half-typed digits are dropped, so the next digit starts a fresh value. The redraw shows or
    // removes the highlight.
    s->typed = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_KEYDOWN: {
    if (!IsWindowEnabled(hwnd))
      return 0;
    const Field& f = Fields(hwnd)[s->field];
    switch (wParam) {
    case VK_LEFT:
      s->field = std::max(0, s->field - 1);
      s->typed = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case VK_RIGHT:
      s->field = std::min(2, s->field + 1);
      s->typed = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case VK_UP:
      s->typed = 0;
      Change(hwnd, s, s->time.*f.member + 1);
      return 0;
    case VK_DOWN:
      s->typed = 0;
      Change(hwnd, s, s->time.*f.member - 1);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
  case WM_CHAR:
    if (wParam >= u'0' && wParam <= u'9' && IsWindowEnabled(hwnd))
      TypeDigit(hwnd, s, static_cast<int>(wParam - u'0'));
    return 0;
  case WM_LBUTTONDOWN: {
    if (!IsWindowEnabled(hwnd))
      return 0;
    SetFocus(hwnd);
    int edges[4];
    FieldEdges(hwnd, s, edges);
    const int x = GET_X_LPARAM(lParam);
    // A click on a separator selects the field to its left; one in the left margin selects the
    // first and one past the end the last.
    s->field = x < edges[1] ? 0 : (x < edges[2] ? 1 : 2);
    s->typed = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  case DTM_GETSYSTEMTIME:
    if (lParam == 0)
      return GDT_ERROR;
    *reinterpret_cast<SYSTEMTIME*>(lParam) = s->time;
    return GDT_VALID;
  case DTM_SETSYSTEMTIME: {
    if (wParam != GDT_VALID || lParam == 0)
      return FALSE;
    SYSTEMTIME t = *reinterpret_cast<const SYSTEMTIME*>(lParam);
    // The month is tested before DaysIn uses it as an index, so the order of these tests matters.
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > DaysIn(t.wYear, t.wMonth) || t.wHour > 23 ||
        t.wMinute > 59 || t.wSecond > 59)
      return FALSE;
    s->time = t;
    // Works out the weekday afresh, whatever the caller passed. The parent is not notified of a
    // change made by this message.
    Settle(s->time);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
