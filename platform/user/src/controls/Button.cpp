// "Button": push, default push, check boxes (2- and 3-state, automatic or
// not), radio buttons, group boxes and owner-drawn buttons.
#include <algorithm>

#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"
#include "win/commctrl.h"

namespace win::user::controls {
namespace {

// Kept for each window from WM_NCCREATE to WM_NCDESTROY. ButtonProc changes it and the paint
// functions only read it. The caption and the button type are not in it: they are asked of the
// window when needed.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;  // drawn pressed
  bool focused = false;
  bool tracking = false;  // the left button went down on it and is held
  bool spaceDown = false;
  // Set only around the SetFocus call in WM_LBUTTONDOWN, so that WM_SETFOCUS does not choose a
  // radio button before the mouse button is let go.
  bool mouseFocus = false;  // the focus comes from a click
  HFONT font = nullptr;
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_BITMAP;
  BUTTON_IMAGELIST imageList{};  // drawn beside the caption (left only)
};

constexpr int kBoxSize = 13;

UINT TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Highest check state a type takes (0: it has none).
UINT MaxCheck(UINT type)
{
  switch (type) {
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    return BST_CHECKED;
  case BS_3STATE:
  case BS_AUTO3STATE:
    return BST_INDETERMINATE;
  // The 0 makes BM_SETCHECK do nothing, so push buttons and group boxes cannot be checked.
  default:
    return 0;
  }
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Checks this automatic radio button and clears the others of its group.
void CheckAutoRadio(HWND hwnd)
{
  HWND parent = GetParent(hwnd);
  if (!parent) {
    SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    return;
  }
  // Starts at the item before this one and walks forward until it comes round again. The automatic
  // radio buttons it meets get BM_SETCHECK, which moves WS_TABSTOP along with the check.
  HWND start = GetNextDlgGroupItem(parent, hwnd, TRUE);
  HWND sibling = start;
  // Bounds the walk in case the group changes under it and start does not come round again.
  int guard = 0;
  do {
    if (!sibling)
      break;
    if ((StyleOf(sibling) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessageW(sibling, BM_SETCHECK, sibling == hwnd ? BST_CHECKED : BST_UNCHECKED, 0);
    sibling = GetNextDlgGroupItem(parent, sibling, FALSE);
  } while (sibling != start && ++guard < 10000);
  // If the walk did not reach the button itself, it is checked here all the same.
  if (!(SendMessageW(hwnd, BM_GETCHECK, 0, 0) & BST_CHECKED))
    SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

// Changes the check state of the automatic types, then tells the parent, so a BN_CLICKED handler
// that asks for the state sees the new one. s is not touched after Notify, as the handler may
// destroy the button.
void Click(HWND hwnd, ButtonState* s)
{
  switch (TypeOf(hwnd)) {
  case BS_AUTOCHECKBOX:
    SendMessageW(hwnd, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
    break;
  case BS_AUTO3STATE:
    // Goes from 0 to 1 to 2 and back to 0: unchecked, checked, indeterminate.
    SendMessageW(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
    break;
  case BS_AUTORADIOBUTTON:
    CheckAutoRadio(hwnd);
    break;
  default:
    break;
  }
  Notify(NotifyTarget(hwnd), hwnd, BN_CLICKED);
}

UINT TextFormat(DWORD style, UINT defaultHorizontal)
{
  UINT format = DT_NOCLIP;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked value has four cases. With neither
  // bit set the caller's default holds: centred for push buttons, left for check boxes.
  switch (style & BS_CENTER) {
  case BS_LEFT:
    format |= DT_LEFT;
    break;
  case BS_RIGHT:
    format |= DT_RIGHT;
    break;
  case BS_CENTER:
    format |= DT_CENTER;
    break;
  default:
    format |= defaultHorizontal;
    break;
  }
  if (style & BS_MULTILINE) {
    // DrawText heeds the vertical flags only together with DT_SINGLELINE, so wrapped text goes
    // without them.
    format |= DT_WORDBREAK;
  } else {
    format |= DT_SINGLELINE;
    switch (style & BS_VCENTER) {
    case BS_TOP:
      format |= DT_TOP;
      break;
    case BS_BOTTOM:
      format |= DT_BOTTOM;
      break;
    default:
      format |= DT_VCENTER;
      break;
    }
  }
  return format;
}

void DrawLabel(HWND hwnd, HDC dc, const ButtonState* s, RECT rc, UINT format)
{
  std::u16string text = WindowText(hwnd);
  // A bitmap or icon counts only when its style bit is set as well; it then takes the place of
  // both the image list and the caption.
  if (s->image && s->imageType == IMAGE_BITMAP && (StyleOf(hwnd) & BS_BITMAP)) {
    BITMAP bm{};
    GetObjectW(s->image, sizeof(bm), &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s->image);
    int x = rc.left + (rc.right - rc.left - bm.bmWidth) / 2;
    int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The image is taken out of the memory DC before the DC goes, because a bitmap can be selected
    // into only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  if (s->image && s->imageType == IMAGE_ICON && (StyleOf(hwnd) & BS_ICON)) {
    ICONINFO info{};
    int w = 32, h = 32;
    // GetIconInfo makes new bitmaps that the caller has to delete, so both go once the size is
    // known. An icon without a colour bitmap keeps the size of 32 by 32.
    if (GetIconInfo(static_cast<HICON>(s->image), &info)) {
      BITMAP bm{};
      if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bm), &bm)) {
        w = bm.bmWidth;
        h = bm.bmHeight;
      }
      if (info.hbmColor)
        DeleteObject(info.hbmColor);
      if (info.hbmMask)
        DeleteObject(info.hbmMask);
    }
    DrawIconEx(dc, rc.left + (rc.right - rc.left - w) / 2, rc.top + (rc.bottom - rc.top - h) / 2,
               static_cast<HICON>(s->image), w, h, 0, nullptr, DI_NORMAL);
    return;
  }
  int count = s->imageList.himl ? ImageList_GetImageCount(s->imageList.himl) : 0;
  if (count > 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->imageList.himl, &cx, &cy);
    bool enabled = IsWindowEnabled(hwnd);
    // 1 normal, 2 hot, 3 pressed, 4 disabled, 5 default: index state - 1.
    int state = !enabled ? 4 : s->pushed ? 3 : 1;
    // A single image serves for all states. With six images a pressed button takes 3 - 1 = 2, and
    // min keeps the index inside a list that has fewer images than states.
    int index = count == 1 ? 0 : std::min(state, count) - 1;
    const RECT& m = s->imageList.margin;
    int x = rc.left + m.left;
    int y = rc.top + (rc.bottom - rc.top - cy) / 2;
    ImageList_Draw(s->imageList.himl, index, dc, x, y, ILD_TRANSPARENT);
    rc.left = x + cx + m.right;
  }
  if (text.empty())
    return;
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd))
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

void PaintPush(HWND hwnd, HDC dc, const ButtonState* s, bool isDefault)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORBTN);
  // Set after WM_CTLCOLORBTN, so the caption has the system colour whatever text colour the parent
  // put in the DC.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  if (isDefault) {
    FrameSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
    // The default frame takes one pixel on each side, and the edge, caption and focus mark move in
    // by it.
    InflateRect(&rc, -1, -1);
  }
  RECT edge = rc;
  // A check box or radio button drawn as a push button stays sunken while it is checked.
  DrawEdge(dc, &edge, s->pushed || s->check == BST_CHECKED ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  RECT text = edge;
  if (s->pushed)
    OffsetRect(&text, 1, 1);
  DrawLabel(hwnd, dc, s, text, TextFormat(StyleOf(hwnd), DT_CENTER));
  if (s->focused) {
    RECT focus = rc;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheck(HWND hwnd, HDC dc, const ButtonState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD style = StyleOf(hwnd);
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, brush);
  bool right = (style & BS_LEFTTEXT) != 0;
  // Centres the box: in a client area 21 high it runs from 4 to 17.
  int top = rc.top + (rc.bottom - rc.top - kBoxSize) / 2;
  RECT box{right ? rc.right - kBoxSize : rc.left, top, 0, top + kBoxSize};
  box.right = box.left + kBoxSize;
  bool enabled = IsWindowEnabled(hwnd);
  COLORREF face = (s->pushed || !enabled) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  COLORREF mark = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  if (IsRadio(TypeOf(hwnd))) {
    HBRUSH fill = CreateSolidBrush(face);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    {
      // The inner block ends both selections before the pen and brush are deleted, since a GDI
      // object must not be deleted while a DC has it selected.
      Selected b(dc, fill);
      Selected p(dc, pen);
      Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
    DeleteObject(pen);
    DeleteObject(fill);
    if (s->check & BST_CHECKED) {
      HBRUSH dot = CreateSolidBrush(mark);
      HPEN dotPen = CreatePen(PS_SOLID, 1, mark);
      {
        Selected b(dc, dot);
        Selected p(dc, dotPen);
        Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
      }
      DeleteObject(dotPen);
      DeleteObject(dot);
    }
  } else {
    FillSolid(dc, box, face);
    RECT edge = box;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (s->check == BST_INDETERMINATE) {
      RECT inner = box;
      InflateRect(&inner, -3, -3);
      FillSolid(dc, inner, GetSysColor(COLOR_BTNSHADOW));
    } else if (s->check == BST_CHECKED) {
      HPEN pen = CreatePen(PS_SOLID, 2, mark);
      Selected p(dc, pen);
      POINT tick[3] = {{box.left + 3, box.top + 6}, {box.left + 5, box.top + 9}, {box.left + 10, box.top + 3}};
      Polyline(dc, tick, 3);
      // Here p is still in scope, so a stock pen takes the place of the tick's pen before that one
      // is deleted.
      SelectObject(dc, GetStockObject(BLACK_PEN));
      DeleteObject(pen);
    }
  }
  RECT text = rc;
  if (right)
    text.right = box.left - 4;
  else
    text.left = box.right + 4;
  DrawLabel(hwnd, dc, s, text, TextFormat(style, DT_LEFT));
  if (s->focused) {
    std::u16string label = WindowText(hwnd);
    if (!label.empty()) {
      // Measured with the caption's own format, then framed one pixel further out: text that
      // starts at 17 and is 50 wide gives a mark from 16 to 68, cut at text.right if it would pass
      // it.
      RECT measure = text;
      DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &measure, TextFormat(style, DT_LEFT) | DT_CALCRECT);
      int h = measure.bottom - measure.top;
      RECT focus{text.left - 1, rc.top + (rc.bottom - rc.top - h) / 2 - 1, 0, 0};
      focus.right = std::min(text.right, static_cast<LONG>(focus.left + (measure.right - measure.left) + 2));
      focus.bottom = focus.top + h + 2;
      DrawFocusRect(dc, &focus);
    }
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, const ButtonState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  // Every window has its own surface here, so the box paints its inside
  // rather than leaving the parent's background showing through.
  FillRect(dc, &rc, brush);
  std::u16string text = WindowText(hwnd);
  // An empty caption is measured as a blank, so the frame starts at the same height with or
  // without text.
  SIZE extent = TextExtent(s->font, text.empty() ? u" " : text);
  RECT frame = rc;
  // Puts the top line at half the caption's height; the label's own fill below then breaks the
  // line where the text stands.
  frame.top += extent.cy / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty())
    return;
  RECT label{rc.left + 8, rc.top, std::min(rc.right - 8, rc.left + 10 + extent.cx), rc.top + extent.cy};
  FillRect(dc, &label, brush);
  label.left += 1;
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd))
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void PaintOwnerDraw(HWND hwnd, HDC dc, const ButtonState* s)
{
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  if (s->pushed)
    dis.itemState |= ODS_SELECTED;
  if (s->focused)
    dis.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd))
    dis.itemState |= ODS_DISABLED;
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  // Lets the parent set colours in the DC before WM_DRAWITEM hands it the same DC.
  win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORBTN);
  HWND target = NotifyTarget(hwnd);
  if (target)
    SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, HDC dc, const ButtonState* s)
{
  // Selected around the whole paint, because PaintCheck measures the caption in this DC as well as
  // drawing it.
  Selected font(dc, s->font ? s->font : DefaultFont());
  DWORD style = StyleOf(hwnd);
  UINT type = style & BS_TYPEMASK;
  switch (type) {
  case BS_GROUPBOX:
    PaintGroupBox(hwnd, dc, s);
    break;
  case BS_OWNERDRAW:
    PaintOwnerDraw(hwnd, dc, s);
    break;
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
  case BS_3STATE:
  case BS_AUTO3STATE:
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    if (style & BS_PUSHLIKE)
      PaintPush(hwnd, dc, s, false);
    else
      PaintCheck(hwnd, dc, s);
    break;
  default:
    PaintPush(hwnd, dc, s, type == BS_DEFPUSHBUTTON);
    break;
  }
}

LRESULT DialogCode(HWND hwnd)
{
  // The dialog manager goes by these codes to find the default push button and the radio buttons;
  // a group box answers as static so that it is not taken for a button.
  switch (TypeOf(hwnd)) {
  case BS_PUSHBUTTON:
  case BS_USERBUTTON:
  case BS_PUSHBOX:
    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  case BS_DEFPUSHBUTTON:
    return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    return DLGC_BUTTON | DLGC_RADIOBUTTON;
  case BS_GROUPBOX:
    return DLGC_STATIC;
  default:
    return DLGC_BUTTON;
  }
}

bool InClient(HWND hwnd, LPARAM lParam)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  // While the mouse is captured the point can lie left of or above the window, so the coordinates
  // must be read as signed.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PtInRect(&rc, pt);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the default
  // handling.
  if (msg == WM_NCCREATE)
    AttachState<ButtonState>(hwnd);
  ButtonState* s = StateOf<ButtonState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCDESTROY:
    DetachState<ButtonState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_GETDLGCODE:
    return DialogCode(hwnd);
  case WM_ENABLE:
    Redraw(hwnd);
    return 0;
  case WM_ERASEBKGND:
    // An owner-drawn button is erased with its parent's button brush, so a
    // focus mark drawn outside the item's own picture goes with the focus.
    if (TypeOf(hwnd) == BS_OWNERDRAW) {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc,
               win::user::SendCtlColor(hwnd, reinterpret_cast<HDC>(wParam), WM_CTLCOLORBTN));
    }
    // The other types fill their whole client area in Paint, so erasing first would only make them
    // flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
      Redraw(hwnd);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETTEXT: {
    LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
    Redraw(hwnd);
    return r;
  }
  case WM_NCHITTEST:
    // Lets the mouse through to the controls that stand inside the frame.
    if (TypeOf(hwnd) == BS_GROUPBOX)
      return HTTRANSPARENT;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_KEYDOWN:
    // A held key repeats WM_KEYDOWN; spaceDown makes one press of it, and the click waits until
    // the key goes up.
    if (wParam == VK_SPACE && !s->spaceDown && TypeOf(hwnd) != BS_GROUPBOX) {
      s->spaceDown = true;
      s->pushed = true;
      Redraw(hwnd);
    }
    return 0;
  case WM_KEYUP:
    if (wParam == VK_SPACE && s->spaceDown) {
      s->spaceDown = false;
      // The press may have been called off in the meantime, for example by BM_SETSTATE, and then
      // no click follows.
      bool was = s->pushed;
      s->pushed = false;
      Redraw(hwnd);
      if (was)
        Click(hwnd, s);
    }
    return 0;
  case WM_LBUTTONDBLCLK: {
    UINT type = TypeOf(hwnd);
    // These report the double click and start no press, so the button-up that follows finds
    // tracking false and does not click. For the rest the second press of a fast pair is a press
    // like the first.
    if (IsRadio(type) || type == BS_OWNERDRAW || (StyleOf(hwnd) & BS_NOTIFY)) {
      Notify(NotifyTarget(hwnd), hwnd, BN_DOUBLECLICKED);
      return 0;
    }
    [[fallthrough]];
  }
  case WM_LBUTTONDOWN:
    if (TypeOf(hwnd) == BS_GROUPBOX)
      return 0;
    if (GetFocus() != hwnd) {
      s->mouseFocus = true;
      SetFocus(hwnd);
      // A handler that ran during the focus change may have destroyed the window, and its state
      // with it.
      if (!IsWindow(hwnd))
        return 0;
      s->mouseFocus = false;
    }
    SetCapture(hwnd);
    s->tracking = true;
    s->pushed = true;
    Redraw(hwnd);
    return 0;
  case WM_MOUSEMOVE:
    if (s->tracking && GetCapture() == hwnd) {
      bool in = InClient(hwnd, lParam);
      // The button follows the pointer while it is held: off the button it springs up, and letting
      // go there is no click.
      if (in != s->pushed) {
        s->pushed = in;
        Redraw(hwnd);
      }
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->tracking) {
      // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED that call brings finds nothing
      // left to undo.
      s->tracking = false;
      bool was = s->pushed && InClient(hwnd, lParam);
      s->pushed = false;
      Redraw(hwnd);
      if (GetCapture() == hwnd)
        ReleaseCapture();
      if (was)
        Click(hwnd, s);
    }
    return 0;
  case WM_CAPTURECHANGED:
    if (s->tracking) {
      s->tracking = false;
      s->pushed = false;
      Redraw(hwnd);
    }
    return 0;
  case WM_SETFOCUS:
    s->focused = true;
    Redraw(hwnd);
    if (StyleOf(hwnd) & BS_NOTIFY)
      Notify(NotifyTarget(hwnd), hwnd, BN_SETFOCUS);
    // Focus from the keyboard onto an unchecked radio button chooses it.
    if (IsRadio(TypeOf(hwnd)) && !s->mouseFocus && GetCapture() != hwnd && !(s->check & BST_CHECKED)) {
      if (TypeOf(hwnd) == BS_AUTORADIOBUTTON)
        CheckAutoRadio(hwnd);
      Notify(NotifyTarget(hwnd), hwnd, BN_CLICKED);
    }
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    if (s->spaceDown) {
      s->spaceDown = false;
      s->pushed = false;
    }
    // Losing the focus ends a press of the mouse too: no click follows.
    if (s->tracking) {
      s->tracking = false;
      s->pushed = false;
      if (GetCapture() == hwnd)
        ReleaseCapture();
    }
    Redraw(hwnd);
    if (StyleOf(hwnd) & BS_NOTIFY)
      Notify(NotifyTarget(hwnd), hwnd, BN_KILLFOCUS);
    return 0;
  case BM_GETCHECK:
    return s->check;
  case BM_SETCHECK: {
    UINT type = TypeOf(hwnd);
    UINT max = MaxCheck(type);
    if (max == 0)
      return 0;
    // A 2 sent to a two-state check box becomes 1.
    UINT value = std::min(static_cast<UINT>(wParam), max);
    if (IsRadio(type)) {
      DWORD style = StyleOf(hwnd);
      // The tab stop goes with the check, so the Tab key enters a radio group at the button
      // chosen. This is done even when the check state itself stays the same.
      DWORD next = value ? (style | WS_TABSTOP) : (style & ~static_cast<DWORD>(WS_TABSTOP));
      if (next != style)
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
    }
    if (value != s->check) {
      s->check = value;
      Redraw(hwnd);
    }
    return 0;
  }
  case BM_GETSTATE:
    // The bits add up: a checked button with the focus gives 1 + 8 = 9.
    return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
  case BM_SETSTATE:
    if ((wParam != 0) != s->pushed) {
      s->pushed = wParam != 0;
      Redraw(hwnd);
    }
    return 0;
  case BM_SETSTYLE: {
    DWORD style = StyleOf(hwnd);
    // Only the type bits are replaced. The dialog manager sends this message to move the default
    // frame from one push button to another.
    DWORD next = (style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
    if (next != style)
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
    if (LOWORD(lParam))
      Redraw(hwnd);
    return 0;
  }
  case BM_CLICK:
    // A disabled button takes no clicks, whoever sends them.
    if (!IsWindowEnabled(hwnd))
      return 0;
    // Takes the path of a real mouse click, with its focus change, capture and notification. The
    // lParam of 0 is the top left corner of the client area, so the release counts as inside. The
    // window is tested in between because the press moves the focus, and a handler may destroy it.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    if (IsWindow(hwnd))
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
    return 0;
  case BM_SETIMAGE: {
    // The image before goes back to the sender and is not deleted here.
    HANDLE old = s->image;
    s->image = reinterpret_cast<HANDLE>(lParam);
    s->imageType = wParam;
    Redraw(hwnd);
    return reinterpret_cast<LRESULT>(old);
  }
  case BM_GETIMAGE:
    return wParam == s->imageType ? reinterpret_cast<LRESULT>(s->image) : 0;
  case BCM_SETIMAGELIST:
    if (!lParam)
      return FALSE;
    // Copies the structure but not the list behind himl, which has to live as long as the button
    // draws from it.
    s->imageList = *reinterpret_cast<const BUTTON_IMAGELIST*>(lParam);
    Redraw(hwnd);
    return TRUE;
  case BCM_GETIMAGELIST:
    if (!lParam)
      return FALSE;
    *reinterpret_cast<BUTTON_IMAGELIST*>(lParam) = s->imageList;
    return TRUE;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::controls
