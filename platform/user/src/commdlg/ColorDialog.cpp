// ChooseColor: basic colours, the caller's sixteen custom colours and the
// red/green/blue boxes; the hook sees every message first.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "commdlg/CommonDialogState.h"
#include "dialogs/TemplateWriter.h"

namespace win::user::commdlg {
namespace {

using dialogs::TemplateWriter;

constexpr int kBasicId = 720;
constexpr int kCustomId = 721;
constexpr int kRedId = 706;
constexpr int kGreenId = 707;
constexpr int kBlueId = 708;
constexpr int kCurrentId = 709;
constexpr int kAddId = 712;
// Drawing, hit testing and BasicColor share this width, so a cell index means the same colour in
// all three.
constexpr int kColumns = 8;
constexpr int kRows = 6;

// One exists per ChooseColorW call, which owns it. The dialog window holds a bare pointer to it as
// a property, so it must outlive the modal run.
struct ColorDialog {
  // The caller's own structure, so colours added to lpCustColors show there at once, even if
  // Cancel follows.
  CHOOSECOLORW* cc = nullptr;
  COLORREF current = 0;
  size_t nextCustom = 0;
  size_t record = 0;
  bool hasAnswer = false;
  CommonDialogAnswer answer;
};

constexpr const char16_t* kStateProp = u"win.user.ColorDialog";

ColorDialog* StateOf(HWND dialog) { return reinterpret_cast<ColorDialog*>(GetPropW(dialog, kStateProp)); }

// Six rows of eight: the hues at four strengths, then greys.
COLORREF BasicColor(int index)
{
  static const std::array<COLORREF, kColumns> hues = {RGB(255, 0, 0),   RGB(255, 128, 0), RGB(255, 255, 0),
                                                      RGB(0, 255, 0),   RGB(0, 255, 255), RGB(0, 0, 255),
                                                      RGB(128, 0, 255), RGB(255, 0, 255)};
  // Index 10 is row 1, column 2: yellow at half strength, RGB(128, 128, 0).
  int row = index / kColumns, column = index % kColumns;
  if (row == kRows - 1) {
    // A ramp from black in column 0 to white in column 7; column 3 gives 3 * 255 / 7 = 109.
    int v = column * 255 / (kColumns - 1);
    return RGB(v, v, v);
  }
  static const int scale[] = {64, 128, 192, 255, 255};
  COLORREF h = hues[static_cast<size_t>(column)];
  // Works on one channel: in row 0 a 255 becomes 64 and a 128 becomes 32; in row 4 a 0 becomes 127
  // and a 255 stays.
  auto mix = [&](int c) {
    if (row < 4)
      return c * scale[row] / 255;
    return c + (255 - c) / 2;  // the light row
  };
  return RGB(mix(GetRValue(h)), mix(GetGValue(h)), mix(GetBValue(h)));
}

// Writing a box can raise EN_CHANGE, whose handler rereads all three, so current may briefly mix
// old and new channels. It settles once blue is written.
void SetCurrent(HWND hwnd, ColorDialog& d, COLORREF c)
{
  d.current = c;
  SetDlgItemInt(hwnd, kRedId, GetRValue(c), FALSE);
  SetDlgItemInt(hwnd, kGreenId, GetGValue(c), FALSE);
  SetDlgItemInt(hwnd, kBlueId, GetBValue(c), FALSE);
  InvalidateRect(GetDlgItem(hwnd, kCurrentId), nullptr, TRUE);
}

COLORREF ReadBoxes(HWND hwnd)
{
  auto part = [&](int id) {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(hwnd, id, &ok, FALSE);
    // An empty or unreadable box counts as 0. A typed 300 is cut to 255, where the bare cast to
    // BYTE would wrap it to 44.
    return static_cast<BYTE>(ok ? std::min<UINT>(v, 255) : 0);
  };
  return RGB(part(kRedId), part(kGreenId), part(kBlueId));
}

void DrawSwatches(const DRAWITEMSTRUCT& dis, const ColorDialog& d)
{
  RECT r = dis.rcItem;
  bool basic = dis.CtlID == kBasicId;
  int rows = basic ? kRows : 2;
  // The division drops leftover pixels, so a strip may stay unpainted at the right and bottom.
  // PickSwatch must divide the same way for clicks to match the cells.
  int w = (r.right - r.left) / kColumns, h = (r.bottom - r.top) / rows;
  for (int i = 0; i < kColumns * rows; ++i) {
    // A caller without lpCustColors gets sixteen white cells, and PickSwatch ignores clicks on
    // them.
    COLORREF c = basic ? BasicColor(i) : (d.cc->lpCustColors ? d.cc->lpCustColors[i] : RGB(255, 255, 255));
    RECT cell{r.left + (i % kColumns) * w + 2, r.top + (i / kColumns) * h + 2, r.left + (i % kColumns + 1) * w - 2,
              r.top + (i / kColumns + 1) * h - 2};
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dis.hDC, &cell, brush);
    DeleteObject(brush);
    FrameRect(dis.hDC, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

// A click on a swatch grid: the cell under the cursor.
void PickSwatch(HWND hwnd, ColorDialog& d, int id)
{
  HWND grid = GetDlgItem(hwnd, id);
  // STN_CLICKED carries no position, so the cursor point of the last retrieved message is used, in
  // screen coordinates.
  DWORD pos = GetMessagePos();
  // Signed halves keep points left of or above the primary monitor negative.
  POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  ScreenToClient(grid, &p);
  RECT r{};
  GetClientRect(grid, &r);
  int rows = id == kBasicId ? kRows : 2;
  // At least 1, so a tiny grid cannot cause a division by zero.
  int w = std::max<LONG>(1, r.right / kColumns), h = std::max<LONG>(1, r.bottom / rows);
  // Clicks in the leftover pixels go to the last cell: with a width of 205, w is 25 and x = 203
  // gives 8, cut to 7.
  int column = std::clamp<int>(p.x / w, 0, kColumns - 1), row = std::clamp<int>(p.y / h, 0, rows - 1);
  int index = row * kColumns + column;
  if (id == kBasicId)
    SetCurrent(hwnd, d, BasicColor(index));
  else if (d.cc->lpCustColors)
    SetCurrent(hwnd, d, d.cc->lpCustColors[index]);
}

INT_PTR DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ColorDialog* d)
{
  switch (msg) {
  case WM_INITDIALOG:
    SetCurrent(hwnd, *d, (d->cc->Flags & CC_RGBINIT) ? d->cc->rgbResult : RGB(0, 0, 0));
    // Posted, so the answer is acted out after initialisation, from the dialog's message loop.
    if (d->hasAnswer)
      PostMessageW(hwnd, kScriptedAction, 0, 0);
    return TRUE;
  case kScriptedAction:
    if (d->answer.cancel) {
      PostMessageW(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    } else {
      // Must come before the click, because OK takes its result from the boxes.
      SetCurrent(hwnd, *d, d->answer.color);
      PostMessageW(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
    }
    return TRUE;
  case WM_DRAWITEM: {
    const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (dis.CtlID == kCurrentId) {
      HBRUSH brush = CreateSolidBrush(d->current);
      FillRect(dis.hDC, &dis.rcItem, brush);
      DeleteObject(brush);
    } else {
      DrawSwatches(dis, *d);
    }
    return TRUE;
  }
  case WM_COMMAND: {
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kBasicId || id == kCustomId) && code == STN_CLICKED) {
      PickSwatch(hwnd, *d, id);
      return TRUE;
    }
    // Typing refreshes the preview without writing the boxes back, which could raise the same
    // notification again.
    if ((id == kRedId || id == kGreenId || id == kBlueId) && code == EN_CHANGE) {
      d->current = ReadBoxes(hwnd);
      InvalidateRect(GetDlgItem(hwnd, kCurrentId), nullptr, TRUE);
      return TRUE;
    }
    if (id == kAddId && code == BN_CLICKED && d->cc->lpCustColors) {
      d->cc->lpCustColors[d->nextCustom] = ReadBoxes(hwnd);
      // After slot 15 the next addition goes to slot 0 again.
      d->nextCustom = (d->nextCustom + 1) % 16;
      InvalidateRect(GetDlgItem(hwnd, kCustomId), nullptr, TRUE);
      return TRUE;
    }
    if (id == IDOK && code == BN_CLICKED) {
      d->cc->rgbResult = ReadBoxes(hwnd);
      EndDialog(hwnd, TRUE);
      return TRUE;
    }
    if (id == IDCANCEL && code == BN_CLICKED) {
      EndDialog(hwnd, FALSE);
      return TRUE;
    }
    return FALSE;
  }
  default:
    return FALSE;
  }
}

INT_PTR CALLBACK ColorDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  ColorDialog* d = StateOf(hwnd);
  if (msg == WM_INITDIALOG) {
    d = reinterpret_cast<ColorDialog*>(lParam);
    SetPropW(hwnd, kStateProp, d);
    SetRecordDialog(d->record, hwnd);
    // The hook expects the CHOOSECOLORW in WM_INITDIALOG's lParam; DefaultProc is handed the state
    // again below.
    lParam = reinterpret_cast<LPARAM>(d->cc);
  }
  // Messages that arrive before WM_INITDIALOG or after WM_DESTROY find no state.
  if (!d)
    return FALSE;
  if (msg == WM_DESTROY)
    RemovePropW(hwnd, kStateProp);
  // The private scripted message is kept from the hook, which could not know its meaning.
  if ((d->cc->Flags & CC_ENABLEHOOK) && d->cc->lpfnHook && msg != kScriptedAction) {
    if (d->cc->lpfnHook(hwnd, msg, wParam, lParam))
      return TRUE;
  }
  return DefaultProc(hwnd, msg, wParam, msg == WM_INITDIALOG ? reinterpret_cast<LPARAM>(d) : lParam, d);
}

std::vector<uint8_t> BuildTemplate()
{
  TemplateWriter w;
  // The 14 equals the number of Item calls below, so a control added or removed must change it
  // too.
  w.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WS_EX_DLGMODALFRAME, 14, u"Color", 230, 150);
  DWORD child = WS_CHILD | WS_VISIBLE;
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&Basic colors:", 6, 4, 100, 8);
  // Both grids get cells of 17 by 12 units: 136 / 8 wide, and 72 / 6 or 24 / 2 high. SS_NOTIFY
  // makes a static control report clicks.
  w.Item(child | SS_OWNERDRAW | SS_NOTIFY, kBasicId, dialogs::kStaticClass, u"", 6, 14, 136, 72);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&Custom colors:", 6, 90, 100, 8);
  w.Item(child | SS_OWNERDRAW | SS_NOTIFY, kCustomId, dialogs::kStaticClass, u"", 6, 100, 136, 24);
  w.Item(child | SS_OWNERDRAW, kCurrentId, dialogs::kStaticClass, u"", 150, 14, 74, 30);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&Red:", 150, 52, 30, 8);
  w.Item(child | WS_TABSTOP | WS_BORDER | ES_NUMBER, kRedId, dialogs::kEditClass, u"", 184, 50, 40, 12);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&Green:", 150, 68, 30, 8);
  w.Item(child | WS_TABSTOP | WS_BORDER | ES_NUMBER, kGreenId, dialogs::kEditClass, u"", 184, 66, 40, 12);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"Bl&ue:", 150, 84, 30, 8);
  w.Item(child | WS_TABSTOP | WS_BORDER | ES_NUMBER, kBlueId, dialogs::kEditClass, u"", 184, 82, 40, 12);
  w.Item(child | WS_TABSTOP | BS_PUSHBUTTON, kAddId, dialogs::kButtonClass, u"&Add to Custom Colors", 150, 100, 74, 14);
  w.Item(child | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, dialogs::kButtonClass, u"OK", 6, 130, 50, 14);
  w.Item(child | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, dialogs::kButtonClass, u"Cancel", 62, 130, 50, 14);
  return std::move(w.bytes());
}

}  // namespace
}  // namespace win::user::commdlg

extern "C" BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc)
{
  using namespace win::user;
  using namespace win::user::commdlg;
  SetExtendedError(0);
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    SetExtendedError(CDERR_NOHOOK);
    return FALSE;
  }
  auto d = std::make_unique<ColorDialog>();
  d->cc = cc;
  CommonDialogRequest request;
  request.kind = CommonDialogKind::Color;
  request.owner = cc->hwndOwner;
  request.title = u"Color";
  request.flags = cc->Flags;
  // The request is recorded and the answer taken before the window exists, since WM_INITDIALOG
  // reads both results.
  d->record = Record(request);
  d->hasAnswer = TakeAnswer(d->answer);
  INT_PTR result = RunDialog(BuildTemplate(), cc->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(d.get()));
  // Cancel and failure both return FALSE, but -1 also sets an error, so CommDlgExtendedError tells
  // them apart.
  bool accepted = result == TRUE;
  if (result == -1)
    SetExtendedError(CDERR_DIALOGFAILURE);
  FinishRecord(d->record, accepted);
  return accepted ? TRUE : FALSE;
}
