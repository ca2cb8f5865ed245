/*
 * Shows three caption and value pairs in a dialog bar, with two separator pictures between the
 * layout's controls. The measuring regime selects the captions, and the distance unit's current
 * name completes some of them. Captions and values are held as member strings and reach the
 * controls only through a data exchange. Init must run once the window exists, and it attaches the
 * controls before the layout uses them.
 */
#include "traceview/MarkersInfoBar.h"

#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/LayoutOptions.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "MarkersInfoBar";

// One row per regime that replaces captions 2 and 3. With unit km, row 3 gives "Spl, dB" and "Spl,
// km", while row 5 gives "ORL,dB" without a unit.
struct RegimeCaptions {
  int regime;
  const char16_t* caption2;
  const char16_t* caption3Prefix;  // the unit follows unless caption3Plain
  bool caption3Plain;
};

// Regimes 0 (distance) and 11 (events table) keep captions 2 and 3.
constexpr RegimeCaptions kCaptions[] = {
    {1, u"dB", u"dB/", false},      {2, u"dB", u"dB/", false},   {3, u"Spl, dB", u"Spl, ", false},
    {4, u"Refl,dB", u"A, ", false}, {5, u"dB", u"ORL,dB", true}, {6, u"DZ, dB", u"DZ, ", false},
};
}  // namespace

IMPLEMENT_DYNAMIC(CMarkersInfoBar, CDialogBar)

BEGIN_MESSAGE_MAP(CMarkersInfoBar, CDialogBar)
ON_WM_PAINT()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CMarkersInfoBar::CMarkersInfoBar(TLenUnit* lenUnit) : lenUnit(lenUnit) { Reset(); }

CString CMarkersInfoBar::UnitText() const
{
  return lenUnit != nullptr ? CString(Utf8ToWideString(lenUnit->GetCurrentName()).c_str()) : CString();
}

// Changes the strings only, so UpdateData(FALSE) must follow before they show. Caption 1 is
// rebuilt for every regime, which lets it follow a change of unit even where the table has no row.
void CMarkersInfoBar::SetCaptions(int regime)
{
  const CString unit = UnitText();
  caption1 = CString(u"B-A, ") + unit;
  for (const RegimeCaptions& row : kCaptions) {
    if (row.regime != regime)
      continue;
    caption2 = row.caption2;
    caption3 = row.caption3Plain ? CString(row.caption3Prefix) : CString(row.caption3Prefix) + unit;
  }
}

void CMarkersInfoBar::Reset()
{
  SetCaptions(1);
  value1.Empty();
  value2.Empty();
  value3.Empty();
}

void CMarkersInfoBar::DoDataExchange(CDataExchange* pDX)
{
  CDialogBar::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MIB_CAPTION1, caption1);
  DDX_Text(pDX, IDC_MIB_VALUE1, value1);
  DDX_Text(pDX, IDC_MIB_CAPTION2, caption2);
  DDX_Text(pDX, IDC_MIB_VALUE2, value2);
  DDX_Text(pDX, IDC_MIB_CAPTION3, caption3);
  DDX_Text(pDX, IDC_MIB_VALUE3, value3);
  DDX_Control(pDX, IDC_MIB_LINE_A, lineA);
  DDX_Control(pDX, IDC_MIB_LINE_B, lineB);
}

BOOL CMarkersInfoBar::Init()
{
  // This exchange also binds lineA and lineB to their windows, which InitLayout asserts, so it has
  // to come first.
  UpdateData(FALSE);
  FATAL_ASSERT(CreateTahomaFont(captionFont, 11, 700));
  FATAL_ASSERT(CreateTahomaFont(valueFont, 13, 700));
  // The controls do not own a font set by WM_SETFONT, so both fonts are members that stay alive as
  // long as the bar shows text.
  for (UINT id : {IDC_MIB_CAPTION1, IDC_MIB_CAPTION2, IDC_MIB_CAPTION3})
    SendDlgItemMessage(id, WM_SETFONT, reinterpret_cast<WPARAM>(captionFont.GetSafeHandle()), TRUE);
  for (UINT id : {IDC_MIB_VALUE1, IDC_MIB_VALUE2, IDC_MIB_VALUE3})
    SendDlgItemMessage(id, WM_SETFONT, reinterpret_cast<WPARAM>(valueFont.GetSafeHandle()), TRUE);
  InitLayout();
  return TRUE;
}

void CMarkersInfoBar::InitLayout()
{
  CRect client;
  GetClientRect(&client);
  layouter.Init(this, CSize(client.Width(), client.Height()));
  FATAL_ASSERT(lineA.m_hWnd);
  FATAL_ASSERT(lineB.m_hWnd);
  // The separators keep their width: only their place follows the bar.
  for (CStatic* line : {&lineA, &lineB}) {
    CRect rect;
    line->GetWindowRect(&rect);
    ScreenToClient(&rect);
    LayoutOptions options;
    // Capping the width at its present value stops the layouter from stretching a separator when
    // the bar grows.
    options.Set(MaxWidth, rect.Width());
    layouter.AddControl(*line, options);
  }
}

void CMarkersInfoBar::OnPaint()
{
  // Kept by the bar: the statics show the bitmap after the handler returns.
  if (separator.GetSafeHandle() == nullptr)
    separator.LoadBitmap(IDB_SEPARATOR);
  if (separator.GetSafeHandle() != nullptr) {
    const auto handle = reinterpret_cast<LPARAM>(separator.GetSafeHandle());
    if (lineA.m_hWnd != nullptr)
      lineA.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, handle);
    if (lineB.m_hWnd != nullptr)
      lineB.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, handle);
  }
  // Default lets the standard painting take place and validates the window, since no paint context
  // is opened here.
  Default();
}

void CMarkersInfoBar::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CDialogBar::OnWindowPosChanged(lpwndpos);
  // Moves without a change of size need no new layout. The IsInited test covers size messages that
  // arrive before Init has run.
  if ((lpwndpos->flags & SWP_NOSIZE) == 0 && layouter.IsInited())
    layouter.Relayout();
}
