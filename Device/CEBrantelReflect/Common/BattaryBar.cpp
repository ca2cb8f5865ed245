/*
 * Shows the battery state, the clock, a hint and a file name in a dialog bar. Create attaches the
 * controls before anything touches them, shows the first readings, starts the timer and then sets
 * up the layout. Each tick runs Refresh, which draws the battery symbol into memoryDc, copies it
 * to the window and updates the clock. OnPaint copies that stored picture, so a repaint needs no
 * new power query.
 */
#include "devui/BattaryBar.h"

#include "devui/BatteryUtilsWinCE.h"
#include "devui/DcStateGuard.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/ToolkitResources.h"

namespace {

constexpr const char* kAssertSource = "BattaryBar";
constexpr int kSymbolWidth = 31;
constexpr int kSymbolHeight = 12;
constexpr int kControlsLeft = 34;
constexpr COLORREF kChargingColour = RGB(203, 116, 52);
constexpr COLORREF kBatteryColour = RGB(91, 91, 91);

void DrawLine(CDC& dc, int width, COLORREF colour, int x1, int y1, int x2, int y2)
{
  CPen pen(PS_SOLID, width, colour);
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
  // The old pen must be selected back before the local pen is destroyed on return.
  dc.SelectObject(old);
}

}  // namespace

IMPLEMENT_DYNAMIC(CBattaryBar, CDialogBar)

BEGIN_MESSAGE_MAP(CBattaryBar, CDialogBar)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_WINDOWPOSCHANGED()
ON_CONTROL(STN_CLICKED, IDC_CLOSE_DLG, &CBattaryBar::OnCloseDlg)
END_MESSAGE_MAP()

CBattaryBar::CBattaryBar() = default;

CBattaryBar::~CBattaryBar()
{
  if (m_hWnd != nullptr)
    DestroyWindow();
  // The fonts go after the window, whose controls still use them.
  textFont.DeleteObject();
  clockFont.DeleteObject();
}

BOOL CBattaryBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
  if (!CDialogBar::Create(pParentWnd, nIDTemplate, nStyle, nID))
    return FALSE;
  AttachControls();
  closeDlg.ModifyStyle(0, 0x30E);  // bitmap, centred image, click notification
  closeDlg.SetBitmapId(IDB_CLOSE_CROSS);
  // closeButtonShown is read here and again in SetupLayout, so it has to be set before Create to
  // shape the layout.
  if (!closeButtonShown)
    closeDlg.ShowWindow(SW_HIDE);
  hintStatic.SetWindowText(u"");
  fileNameStatic.SetWindowText(u"");
  CreateCommonFont(textFont, 13, 400);
  CreateTahomaFont(clockFont, 13, 400);
  hintStatic.SetFont(&textFont);
  clockStatic.SetFont(&clockFont);
  percentsStatic.SetFont(&clockFont);
  fileNameStatic.SetFont(&clockFont);
  UpdateBatterySymbol();
  UpdateClock();
  RestartTimer();
  SetupLayout();
  return TRUE;
}

// The attaching and loading happen inside the asserts, so the macro must evaluate its argument in
// every build.
void CBattaryBar::AttachControls()
{
  // clang-format off
  FATAL_ASSERT(chargerIconStatic.SubclassDlgItem( IDC_STATIC_CHARGING, this ));
  FATAL_ASSERT(percentsStatic.SubclassDlgItem( IDC_PERCENTAGE_TEXT, this ));
  FATAL_ASSERT(hintImage.SubclassDlgItem( IDC_HINT_IMAGE, this ));
  FATAL_ASSERT(hintImage.LoadBitmaps( IDB_EMPTY_HINT ));
  FATAL_ASSERT(hintStatic.SubclassDlgItem( IDC_HINT_TEXT, this ));
  FATAL_ASSERT(clockStatic.SubclassDlgItem( IDC_STATIC_TIME, this ));
  FATAL_ASSERT(fileNameStatic.SubclassDlgItem( IDC_STATIC_FILENAME, this ));
  FATAL_ASSERT(closeDlg.SubclassDlgItem( IDC_CLOSE_DLG, this ));
  // clang-format on
}

void CBattaryBar::SetupLayout()
{
  layouter.Init(this, m_sizeDefault);
  auto fixedAt = [this](CWnd& control, int option, int value) {
    LayoutOptions options;
    FixLayoutSizeToWindow(control, options);
    options.Set(option, value);
    layouter.AddControl(control, options);
  };
  const int percentsWidth = GetWindowSizeOf(percentsStatic).cx;
  const int hintImageWidth = GetWindowSizeOf(hintImage).cx;
  // The charger icon and the percentage share one place, as only one of them is shown at a time.
  // The offset of 34 clears the battery symbol, which covers x = 2 to 32.
  fixedAt(chargerIconStatic, LeftOffset, kControlsLeft);
  fixedAt(percentsStatic, LeftOffset, kControlsLeft);
  fixedAt(hintImage, LeftOffset, kControlsLeft + percentsWidth);
  fixedAt(hintStatic, LeftOffset, kControlsLeft + percentsWidth + hintImageWidth);
  if (closeButtonShown) {
    fixedAt(closeDlg, RightOffset, 0);
    fixedAt(fileNameStatic, RightOffset, GetWindowSizeOf(closeDlg).cx);
  } else {
    fixedAt(fileNameStatic, RightOffset, 1);
  }
  layoutInited = true;
}

CSize CBattaryBar::GetWindowSizeOf(const CWnd& control)
{
  CRect rect;
  control.GetWindowRect(&rect);
  return CSize(rect.Width(), rect.Height());
}

void CBattaryBar::SetHint(UINT imageId, const CString& text)
{
  // Only the low word is used as the resource id, so 0x10000 also shows the empty hint.
  imageId = LOWORD(imageId);
  if (imageId == 0)
    imageId = IDB_EMPTY_HINT;
  // clang-format off
  FATAL_ASSERT(hintImage.LoadBitmaps( imageId ));
  // clang-format on
  hintImage.Invalidate(FALSE);
  hintStatic.SetWindowText(text);
}

void CBattaryBar::SetFileName(const CString& text) { fileNameStatic.SetWindowText(text); }

void CBattaryBar::SetLeftSeparator(bool flag)
{
  leftSeparator = flag;
  if (m_hWnd != nullptr)
    Invalidate(TRUE);
}

void CBattaryBar::Refresh()
{
  UpdateBatterySymbol();
  UpdateClock();
  RestartTimer();
}

void CBattaryBar::RestartTimer()
{
  // Restarting gives a full period after each Refresh, also when it is called between two ticks.
  if (timerId_ != 0)
    KillTimer(timerId_);
  timerId_ = SetTimer(kRefreshTimerId, kRefreshPeriodMs);
}

void CBattaryBar::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent == kRefreshTimerId)
    Refresh();
  CDialogBar::OnTimer(nIDEvent);
}

void CBattaryBar::UpdateClock()
{
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  CString text;
  text.Format(u"%02u:%02u", static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute));
  clockStatic.SetWindowText(text);
}

void CBattaryBar::UpdateBatterySymbol()
{
  // The percent itself: through the 0..1 level, 29 % would come back as 28.
  SYSTEM_POWER_STATUS_EX2 status;
  GetPowerStatus(status);
  // An unknown charge is treated as level 0: the text says 0%, and the symbol gets a red cross
  // instead of a fill.
  const bool known = status.BatteryLifePercent < 255;
  const int level = known ? status.BatteryLifePercent : 0;
  // Any other state, also an unknown one, counts as running on the battery.
  const bool onAc = status.ACLineStatus == AC_LINE_ONLINE;
  CString percents;
  percents.Format(u"%d%%", level);
  percentsStatic.SetWindowText(percents);
  percentsStatic.ShowWindow(onAc ? SW_HIDE : SW_SHOW);
  chargerIconStatic.ShowWindow(onAc ? SW_SHOW : SW_HIDE);
  // Loaded once and kept, because the static control shows the bitmap without owning it.
  if (chargerBitmap.m_hObject == nullptr)
    chargerBitmap.LoadBitmap(IDB_CHARGING);
  chargerIconStatic.SetBitmap(static_cast<HBITMAP>(chargerBitmap.GetSafeHandle()));

  CClientDC windowDc(this);
  windowDc.FillSolidRect(0, 0, 77, 2, ::GetSysColor(COLOR_BTNFACE));
  // Created on the first update and then reused; the bitmap stays selected, so it must live as
  // long as memoryDc uses it.
  if (memoryDc.GetSafeHdc() == nullptr) {
    memoryDc.CreateCompatibleDC(&windowDc);
    memoryBitmap.CreateCompatibleBitmap(&windowDc, kSymbolWidth, kSymbolHeight);
    memoryDc.SelectObject(&memoryBitmap);
  }
  DrawBatterySymbol(memoryDc, level, onAc, known);
  windowDc.BitBlt(2, 2, kSymbolWidth, kSymbolHeight, &memoryDc, 0, 0, SRCCOPY);
}

void CBattaryBar::DrawBatterySymbol(CDC& dc, int level, bool onAc, bool known)
{
  DcStateGuard guard(dc);
  dc.FillSolidRect(0, 0, kSymbolWidth, kSymbolHeight, ::GetSysColor(COLOR_BTNFACE));
  dc.FillSolidRect(0, 0, 27, kSymbolHeight, RGB(0, 0, 0));
  DrawLine(dc, 6, RGB(255, 255, 255), 3, 6, 24, 6);
  if (!known) {
    DrawLine(dc, 2, RGB(255, 0, 0), 8, 3, 18, 8);
    DrawLine(dc, 2, RGB(255, 0, 0), 8, 8, 18, 3);
  } else {
    // The full track runs 21 pixels from x = 3: at 50 % the integer division gives 10, so the fill
    // ends at x = 13, and at 100 % it ends at x = 24, like the white line.
    DrawLine(dc, 6, onAc ? kChargingColour : kBatteryColour, 3, 6, 3 + level * 21 / 100, 6);
  }
  DrawLine(dc, 4, RGB(0, 0, 0), 24, 6, 31, 6);  // the terminal
}

void CBattaryBar::OnPaint()
{
  CPaintDC dc(this);
  {
    DcStateGuard guard(dc);
    if (memoryDc.GetSafeHdc() != nullptr)
      dc.BitBlt(2, 2, kSymbolWidth, kSymbolHeight, &memoryDc, 0, 0, SRCCOPY);
    dc.FillSolidRect(0, 0, 77, 2, ::GetSysColor(COLOR_BTNFACE));
  }
  if (chargerBitmap.m_hObject != nullptr)
    chargerIconStatic.SetBitmap(static_cast<HBITMAP>(chargerBitmap.GetSafeHandle()));
  if (liveFiberMark) {
    CRect client;
    GetClientRect(&client);
    // In a client area 20 pixels high the mark fills rows 17 to 19, below the symbol, whose last
    // row is 13.
    dc.FillSolidRect(2, client.Height() - 3, kSymbolWidth, 3, RGB(255, 0, 0));
  }
  if (leftSeparator) {
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(0, 0, 1, client.Height(), RGB(255, 0, 0));
  }
}

void CBattaryBar::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CDialogBar::OnWindowPosChanged(lpwndpos);
  // The message also arrives while the bar is being created, before SetupLayout has given the
  // layouter its controls.
  if ((lpwndpos->flags & SWP_NOSIZE) == 0 && layoutInited)
    layouter.Relayout();
}

void CBattaryBar::OnCloseDlg()
{
  // Posted, not sent, so that the click handler returns before the parent acts on the key and
  // possibly destroys this bar.
  if (closeButtonShown && GetParent() != nullptr)
    GetParent()->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
}
