/*
 * Runs a dialog with four tab pages that shows the parameters of a trace and lets the user edit
 * some of them. The values shown come from the first trace in RefList; description edits and the
 * span start can be copied to the whole group after a question. OnInitDialog builds pages, labels,
 * list items and values in that order, and LenUnit has to be set before it runs. Description edits
 * stay in the controls until OnOK stores them, while thresholds and the span start go into the
 * trace data at once. Pages pass their commands up to the dialog, which keeps track of the focused
 * field.
 */
#include "traceview/TraceInfoDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/TraceEditPrompts.h"
#include "appcore/TraceParameterChange.h"
#include "appcore/TraceThresholdSetters.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKey.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "standin/filetime.h"
#include "win/timeapi.h"

namespace {

constexpr const char* kAssertSource = "TraceInfoDialog";
// Stored in SpanBegin.Type together with the event index that OnChangeLc puts into
// SpanBegin.Value.
constexpr int kSpanStartMode = 3;

// Pages with fewer than ten labels leave zero-filled entries in kLabels, so an id of 0 marks an
// empty slot that LoadControlTexts skips.
struct Label {
  int id;
  UINT text;
};

// The label texts of the four pages, page by page.
constexpr Label kLabels[4][10] = {
    {{IDC_TI_DATE_LABEL, IDS_TI_DATE},
     {IDC_TI_CABLE_LABEL, IDS_TI_CABLE},
     {IDC_TI_FIBRE_LABEL, IDS_TI_FIBRE},
     {IDC_TI_FIBRE_TYPE_LABEL, IDS_TI_FIBRE_TYPE},
     {IDC_TI_START_LABEL, IDS_TI_START},
     {IDC_TI_END_LABEL, IDS_TI_END},
     {IDC_TI_CONDITION_LABEL, IDS_TI_CONDITION},
     {IDC_TI_TRACE_TYPE_LABEL, IDS_TI_TRACE_TYPE},
     {IDC_TI_OPERATOR_LABEL, IDS_TI_OPERATOR},
     {IDC_TI_COMMENT_LABEL, IDS_TI_COMMENT}},
    {{IDC_TI_SUPPLIER_LABEL, IDS_TI_SUPPLIER},
     {IDC_TI_MAINFRAME_LABEL, IDS_TI_MAINFRAME},
     {IDC_TI_MODULE_SERIAL_LABEL, IDS_TI_MODULE_SERIAL},
     {IDC_TI_MODULE_LABEL, IDS_TI_MODULE},
     {IDC_TI_MODULE_NUMBER_LABEL, IDS_TI_MODULE_NUMBER}},
    {{IDC_TI_AW_LABEL, IDS_TI_AW},
     {IDC_TI_N_LABEL, IDS_TI_N},
     {IDC_TI_LMAX_LABEL, IDS_TI_LMAX},
     {IDC_TI_L1_LABEL, IDS_TI_L1},
     {IDC_TI_L2_LABEL, IDS_TI_L2},
     {IDC_TI_DL_LABEL, IDS_TI_DL},
     {IDC_TI_TP_LABEL, IDS_TI_TP}},
    {{IDC_TI_BC_LABEL, IDS_TI_BC},
     {IDC_TI_LT_LABEL, IDS_TI_LT},
     {IDC_TI_RT_LABEL, IDS_TI_RT},
     {IDC_TI_ET_LABEL, IDS_TI_ET},
     {IDC_TI_CT_LABEL, IDS_TI_CT}},
};

// Labels that take the label font but get their texts elsewhere.
// The two flag lines keep the page's own smaller font: in the label font
// their answer would not fit.
constexpr int kFontOnlyLabels[4][1] = {{0}, {0}, {IDC_TI_AVERAGING_LABEL}, {0}};

// The editable fields of the description page with their keyboard captions.
struct DescriptionField {
  int id;
  UINT caption;
};
// Membership in this table is what makes a control editable by prompt, selectable as a whole and
// tracked for focus. A new edit field of the page has to be entered here as well.
constexpr DescriptionField kDescriptionFields[] = {
    {IDC_TI_CABLE, IDS_TI_KB_CABLE}, {IDC_TI_FIBRE, IDS_TI_KB_FIBRE},       {IDC_TI_START, IDS_TI_KB_START},
    {IDC_TI_END, IDS_TI_KB_END},     {IDC_TI_OPERATOR, IDS_TI_KB_OPERATOR}, {IDC_TI_COMMENT, IDS_TI_KB_COMMENT},
};

bool IsDescriptionEdit(int id)
{
  return std::any_of(std::begin(kDescriptionFields), std::end(kDescriptionFields),
                     [id](const DescriptionField& f) { return f.id == id; });
}

// Callers cast a window to CComboBox on the strength of this test, so only ids of combo boxes may
// be listed.
bool IsDescriptionCombo(int id) { return id == IDC_TI_FIBRE_TYPE || id == IDC_TI_CONDITION || id == IDC_TI_TRACE_TYPE; }

// The two-letter codes behind the condition and trace type lists.
constexpr const char* kConditionCodes[] = {"BC", "RC", "OT"};
// Parallel to kConditionCodes: the list item index is also the index of the code that gets stored.
constexpr UINT kConditionTexts[] = {IDS_TI_CONDITION_BUILT, IDS_TI_CONDITION_REPAIRED, IDS_TI_CONDITION_OTHER};
// Kept in upper case because FindCode raises the stored text to upper case before it compares. The
// order has to match kTraceTypeTexts.
constexpr const char* kTraceTypeCodes[] = {"ST", "RT", "DT", "RF"};
constexpr const char16_t* kTraceTypeTexts[] = {u"standard trace", u"reverse trace", u"difference trace", u"reference"};
// Items 0 to 2 stand for 651 to 653 by simple addition; item 3 stands for 655, which breaks the
// sequence and is handled separately when filling and storing.
constexpr UINT kFibreTypeTexts[] = {IDS_TI_FIBRE_651, IDS_TI_FIBRE_652, IDS_TI_FIBRE_653, IDS_TI_FIBRE_655};
constexpr int kFirstFibreType = 651;

// The rows of the description page as the dialog shows them: the template
// puts the last ones below the page's edge.
struct DescriptionRow {
  int label;
  int field;
};
constexpr DescriptionRow kDescriptionRows[] = {
    {IDC_TI_DATE_LABEL, IDC_TI_DATE},         {IDC_TI_CABLE_LABEL, IDC_TI_CABLE},
    {IDC_TI_FIBRE_LABEL, IDC_TI_FIBRE},       {IDC_TI_FIBRE_TYPE_LABEL, IDC_TI_FIBRE_TYPE},
    {IDC_TI_START_LABEL, IDC_TI_START},       {IDC_TI_END_LABEL, IDC_TI_END},
    {IDC_TI_OPERATOR_LABEL, IDC_TI_OPERATOR}, {IDC_TI_COMMENT_LABEL, IDC_TI_COMMENT},
};
// In dialog units, equal to the control height that CompactDescriptionPage uses, so neighbouring
// rows touch without overlapping.
constexpr int kDescriptionRowPitch = 12;

CString FromTrace(const TString& text) { return CString(text.c_str()); }

// Code page 1251 as the trace file keeps its texts, the ANSI page when
// 1251 cannot take the text.
TString ToNarrowText(const CString& text)
{
  // The first call only measures and the second one fills the buffer. The text length is passed
  // explicitly, so the byte count holds no terminator.
  const auto convert = [&](UINT codePage) {
    const int n = WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
      WideCharToMultiByte(codePage, 0, text.GetString(), text.GetLength(), narrow.data(), n, nullptr, nullptr);
    // The API returns 0 for a failure and for an empty text alike; an empty text has to count as
    // converted.
    return std::make_pair(n > 0 || text.IsEmpty(), narrow);
  };
  auto [ok, narrow] = convert(1251);
  // The ANSI page is tried only when the first conversion gave no bytes for a text that is not
  // empty.
  if (!ok)
    narrow = convert(CP_ACP).second;
  return TString(narrow.c_str());
}

CString Utf8(const std::string& text) { return CString(Utf8ToWideString(text).c_str()); }

// The format must hold exactly one conversion for a double. snprintf cuts a result longer than 63
// characters instead of overrunning the buffer.
CString Printf(const char* format, double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return Utf8(buffer);
}

CString Threshold(double value) { return Printf("%.3lf", value); }

// Calls the formatter twice, first without a buffer to learn the length and then to write the
// text. The formatter has to return the length without the terminator; a negative return gives an
// empty text.
template <typename Format>
CString UnitText(Format format)
{
  const int32_t length = format(nullptr, 0);
  // One byte more than the length leaves room for the terminator, which the resize below removes
  // again.
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  format(text.data(), text.size());
  text.resize(static_cast<size_t>(std::max(length, 0)));
  return Utf8(text);
}

// Returns the index of the matching code or -1. Case does not matter, so a stored "rt" finds "RT"
// at index 1 of the trace types, but the rest must match exactly, blanks included.
int FindCode(const char* const* codes, size_t count, const TString& stored)
{
  std::string code = stored.c_str();
  // Taking the character as unsigned char matters: toupper is undefined for negative values, which
  // bytes above 127 would otherwise become.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
  for (size_t i = 0; i < count; ++i)
    if (code == codes[i])
      return static_cast<int>(i);
  return -1;
}

// The pulse width at the acquisition offset: the group whose running point
// count first passes the offset's point, else the last group.
int PulseWidthAtOffset(const TSorData& data)
{
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  if (fixed.PWU.empty())
    return 0;
  const int32_t p = static_cast<int32_t>(fixed.TimeToPoint(fixed.AO));
  int32_t sum = 0;
  // With NPPW 100, 200 and PWU 10, 50, point 150 passes the first sum of 100 but not the second of
  // 300, so the result is 50. Point 100 also gives 50, since the sum must exceed the point. The
  // two lists may differ in length, hence both bounds.
  for (size_t k = 0; k < fixed.NPPW.size() && k < fixed.PWU.size(); ++k) {
    sum += fixed.NPPW[k];
    if (sum > p)
      return fixed.PWU[k];
  }
  return fixed.PWU.back();
}

}  // namespace

// Takes seconds since 1970 in UTC and gives local time as day.month.year and the time of day. In a
// zone without offset, 0 becomes "01.01.1970 00:00:00". If a conversion fails the text is empty.
CString FormatTraceDateTime(uint32_t dts)
{
  const uint64_t ticks = win::UnixSecondsToFileTime(dts);
  // FILETIME holds the 64-bit tick count as two halves, the low one first.
  FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t))
    return CString();
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04u %02u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return Utf8(buffer);
}

// The controls are children of the page, so their notifications would end here. Sending them on
// lets CTraceInfoDialog::OnCommand see the focus changes of the edit fields. It also keeps an OK
// or Cancel command from closing just the page through CDialog's own handling.
BOOL CTraceInfoPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (CWnd* owner = GetParent()) {
    owner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Turns a missing page into a fatal assertion, so callers can use the reference without a null
// check.
CTraceInfoPage& CTraceInfoDialog::TabEntry::GetDialog() const
{
  FATAL_ASSERT_TEXT(dialog, "dialog");
  return *dialog;
}

BrantelLayouter& CTraceInfoDialog::TabEntry::GetLayouter() const
{
  FATAL_ASSERT_TEXT(layouter, "layouter");
  return *layouter;
}

IMPLEMENT_DYNAMIC(CTraceInfoDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(CTraceInfoDialog, CReflectDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_TI_TABS, &CTraceInfoDialog::OnTabSelChange)
ON_WM_SIZE()
ON_NOTIFY_REFLECT(ID_TI_ANALYSIS_PARAMS, &CTraceInfoDialog::OnAnalysisParametersKey)
ON_NOTIFY_REFLECT(ID_TI_CHANGE_BC, &CTraceInfoDialog::OnChangeBackscatterKey)
ON_NOTIFY_REFLECT(ID_TI_CHANGE_RI, &CTraceInfoDialog::OnChangeRefractiveIndexKey)
ON_NOTIFY_REFLECT(ID_TI_CHANGE_LC, &CTraceInfoDialog::OnChangeLcKey)
ON_NOTIFY_REFLECT(ID_TI_TAB_DESCRIPTION, &CTraceInfoDialog::OnTab0Key)
ON_NOTIFY_REFLECT(ID_TI_TAB_DEVICE, &CTraceInfoDialog::OnTab1Key)
ON_NOTIFY_REFLECT(ID_TI_TAB_MEASUREMENT, &CTraceInfoDialog::OnTab2Key)
ON_NOTIFY_REFLECT(ID_TI_TAB_ANALYSIS, &CTraceInfoDialog::OnTab3Key)
END_MESSAGE_MAP()

CTraceInfoDialog::CTraceInfoDialog(CWnd* parent, CCEMorvikReflectDoc& document, bool readOnly,
                                   std::vector<TSorData*> traces)
    : CReflectDialog(IDD, parent, document), RefList(std::move(traces)), m_ReadOnly(readOnly)
{
  // Later code, such as TargetTraces, takes the first element without asking again, so an empty
  // group is stopped here.
  FATAL_ASSERT_TEXT(!RefList.empty(), "RefList->GetSize() > 0");
}

// The page windows are destroyed before the fonts because their controls still have those fonts
// set. The menu key pointers are only cleared here, not deleted.
CTraceInfoDialog::~CTraceInfoDialog()
{
  for (TabEntry& entry : m_Tabs) {
    if (entry.dialog && entry.dialog->m_hWnd != nullptr)
      entry.dialog->DestroyWindow();
    entry.dialog.reset();
    entry.layouter.reset();
  }
  m_Tabs.clear();
  m_LabelFont.DeleteObject();
  m_TabFont.DeleteObject();
  m_AnalysisParamsKey = m_ChangeBcKey = m_ChangeRiKey = m_SpareKey = m_ChangeLcKey = nullptr;
}

// The first trace stands for the whole group wherever a single set of values is shown or edited.
TSorData& CTraceInfoDialog::Trace() const
{
  FATAL_ASSERT_TEXT(!RefList.empty() && RefList.front() != nullptr, "RefList->GetSize() > 0");
  return *RefList.front();
}

// LenUnit has to be set before the dialog opens, since FillPages already asks for it during
// initialisation.
TLenUnit& CTraceInfoDialog::Unit() const
{
  FATAL_ASSERT_TEXT(LenUnit != nullptr, "LenUnit");
  return *LenUnit;
}

void CTraceInfoDialog::DoDataExchange(CDataExchange* pDX)
{
  CReflectDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TI_TABS, m_TabCtrl);
}

// Creates the tab keys along with the editing keys but returns only four editing keys as the set
// to show. The tab keys must exist before the first ShowCurrentPage, because UpdateTabSwitchKeys
// asserts that they are not null, even when they are not on display.
MenuKeys CTraceInfoDialog::CreateMenuKeys()
{
  m_AnalysisParamsKey = AddStandardMenuKey(ID_TI_ANALYSIS_PARAMS, ID_TI_ANALYSIS_PARAMS);
  m_ChangeBcKey = AddStandardMenuKey(ID_TI_CHANGE_BC, ID_TI_CHANGE_BC);
  m_ChangeRiKey = AddStandardMenuKey(ID_TI_CHANGE_RI, ID_TI_CHANGE_RI);
  m_SpareKey = AddStandardMenuKey(ID_TI_SPARE, ID_TI_SPARE);
  m_ChangeLcKey = AddStandardMenuKey(ID_TI_CHANGE_LC, ID_TI_CHANGE_LC);
  const UINT tabKeys[] = {ID_TI_TAB_DESCRIPTION, ID_TI_TAB_DEVICE, ID_TI_TAB_MEASUREMENT, ID_TI_TAB_ANALYSIS};
  for (size_t i = 0; i < 4; ++i)
    m_TabKeys[i] = AddStandardMenuKey(tabKeys[i], tabKeys[i]);
  return {m_AnalysisParamsKey, m_ChangeBcKey, m_ChangeRiKey, m_ChangeLcKey};
}

// Replaces the editing keys with one key per page; used in read-only mode, where the editing
// commands do nothing.
void CTraceInfoDialog::ShowTabKeys() { SetMenuKeys({m_TabKeys[0], m_TabKeys[1], m_TabKeys[2], m_TabKeys[3]}); }

// False as well for a tab out of range or a key not yet created. The highlight is kept up to date
// by UpdateTabSwitchKeys.
bool CTraceInfoDialog::IsTabKeySelected(int tab) const
{
  return tab >= 0 && tab < 4 && m_TabKeys[tab] != nullptr && m_TabKeys[tab]->IsHighlighted();
}

BOOL CTraceInfoDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  if (m_ReadOnly)
    ShowTabKeys();
  // Both fonts have to exist before the pages, since AddPage, LoadControlTexts and FillComboBoxes
  // hand them to the controls.
  CreateCommonFont(m_LabelFont, 14, 400);
  CreateCommonFont(m_TabFont, 12, 400);
  m_TabCtrl.SetFont(&m_TabFont, TRUE);
  // The order of these calls fixes the index of each page in m_Tabs. It must agree with the Tab
  // constants, the rows of kLabels and the order of m_TabKeys.
  AddPage(IDS_TI_TAB_DESCRIPTION, IDD_TI_DESCRIPTION);
  AddPage(IDS_TI_TAB_DEVICE, IDD_TI_DEVICE);
  AddPage(IDS_TI_TAB_MEASUREMENT, IDD_TI_MEASUREMENT);
  AddPage(IDS_TI_TAB_ANALYSIS, IDD_TI_ANALYSIS);
  LoadControlTexts();
  // The lists need their items before FillPages can select one of them.
  FillComboBoxes();
  FillPages();
  m_TabCtrl.SetCurSel(TabDescription);
  // Set by hand so that a field is already chosen for editing before any focus notification has
  // arrived.
  m_FocusedFieldId = IDC_TI_CABLE;
  if (!m_ReadOnly)
    if (CWnd* cable = GetPageItem(TabDescription, IDC_TI_CABLE))
      cable->SetFocus();
  GetLayouter().FitToScreen();
  // The pages were first placed while being added; fitting the dialog to the screen may change the
  // tab area, so they are placed again.
  for (TabEntry& entry : m_Tabs)
    PlacePage(entry);
  ShowCurrentPage();
  return TRUE;
}

// Adds the tab, creates the page window as a child of the dialog and puts it into the tab area.
// The tab and the m_Tabs entry are appended together so that their indices stay equal.
void CTraceInfoDialog::AddPage(UINT titleId, UINT templateId)
{
  const CString title = LoadResourceString(titleId);
  m_TabCtrl.InsertItem(m_TabCtrl.GetItemCount(), title);
  TabEntry entry;
  entry.dialog = std::make_unique<CTraceInfoPage>(templateId, this);
  // The page is created inside the assertion, so the macro has to evaluate its argument in every
  // build.
  FATAL_ASSERT(entry.dialog->Create(templateId, this));
  entry.dialog->SetFont(&m_TabFont, TRUE);
  // The rows are moved before the layouter is set up, so that it meets the page in its compacted
  // form.
  if (templateId == IDD_TI_DESCRIPTION)
    CompactDescriptionPage(*entry.dialog);
  entry.layouter = std::make_unique<BrantelLayouter>();
  // The layouter gets a plain pointer to the page. Moving the entry into m_Tabs does not disturb
  // it, because the page itself stays where it was allocated.
  entry.layouter->Init(entry.dialog.get());
  entry.layouter->AddAllChildren();
  PlacePage(entry);
  m_Tabs.push_back(std::move(entry));
}

void CTraceInfoDialog::CompactDescriptionPage(CTraceInfoPage& page)
{
  // The condition and trace type lists stay hidden, and so does the
  // condition's label; the other rows share the page's height.
  if (CWnd* label = page.GetDlgItem(IDC_TI_CONDITION_LABEL))
    label->ShowWindow(SW_HIDE);
  int row = 0;
  for (const DescriptionRow& r : kDescriptionRows) {
    // In dialog units: the first row starts at 2, the fourth at 2 + 12 * 3 = 38 and the eighth at
    // 86.
    const int y = 2 + kDescriptionRowPitch * row++;
    // Labels run from x 1 to 90 and fields from 95 to 206. A label sits one unit lower than its
    // field.
    for (const auto& [id, x, width, top] : {std::tuple{r.label, 1, 89, y + 1}, std::tuple{r.field, 95, 111, y}}) {
      CWnd* control = page.GetDlgItem(id);
      if (control == nullptr)
        continue;
      CRect current;
      control->GetWindowRect(&current);
      CRect units(x, top, x + width, top + 12);
      // Converts to pixels by the font of the page, so the rows keep their proportions when the
      // font changes.
      page.MapDialogRect(&units);
      // A drop-down list keeps the height of its list.
      const int height = IsDescriptionCombo(id) ? current.Height() : units.Height();
      control->MoveWindow(units.left, units.top, units.Width(), height, FALSE);
    }
  }
}

// Fits a page into the display area of the tab control. The page is a child of the dialog and not
// of the tab control, so the area has to be shifted into dialog coordinates: tabs at (4, 10) with
// an inner corner of (2, 24) put the page at (6, 34).
void CTraceInfoDialog::PlacePage(TabEntry& entry)
{
  FATAL_ASSERT_TEXT(entry.GetDialog().GetSafeHwnd(), "entry.GetDialog().GetSafeHwnd()");
  FATAL_ASSERT_TEXT(entry.GetLayouter().IsInited(), "entry.GetLayouter().IsInitialized()");
  CRect area;
  m_TabCtrl.GetClientRect(&area);
  // FALSE asks for the reverse of sizing a control: the rectangle shrinks from the whole control
  // to the part left over by the tabs.
  m_TabCtrl.AdjustRect(FALSE, &area);
  CRect tabs;
  m_TabCtrl.GetWindowRect(&tabs);
  ScreenToClient(&tabs);
  area.OffsetRect(tabs.left, tabs.top);
  entry.GetLayouter().SetRect(area);
}

// Gives -1 while the tab control has no window or no tab is selected; callers treat that as no
// page.
int CTraceInfoDialog::GetCurrentTab() const { return m_TabCtrl.m_hWnd != nullptr ? m_TabCtrl.GetCurSel() : -1; }

// Makes the visible page follow the selection of the tab control. Code that changes the selection
// has to call this afterwards; without a selection all pages are hidden.
void CTraceInfoDialog::ShowCurrentPage()
{
  const int current = GetCurrentTab();
  for (size_t i = 0; i < m_Tabs.size(); ++i)
    m_Tabs[i].GetDialog().ShowWindow(static_cast<int>(i) == current ? SW_SHOW : SW_HIDE);
  UpdateTabSwitchKeys();
  // Page and tab control are siblings, so the page is raised above it to keep the tab control from
  // covering it. Position, size and activation stay untouched.
  if (current >= 0 && current < static_cast<int>(m_Tabs.size()))
    m_Tabs[static_cast<size_t>(current)].GetDialog().SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0,
                                                                  SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CTraceInfoDialog::OnTabSelChange(NMHDR*, LRESULT* result)
{
  ShowCurrentPage();
  *result = 0;
}

void CTraceInfoDialog::OnSize(UINT type, int cx, int cy)
{
  CReflectDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive while the dialog is being created, before there is a page to show.
  if (!m_Tabs.empty())
    ShowCurrentPage();
}

// Highlights the key of the selected page. Keys that are not on display are left alone, so this
// changes nothing while the editing keys are shown.
void CTraceInfoDialog::UpdateTabSwitchKeys()
{
  FATAL_ASSERT_TEXT(std::size(m_TabKeys) >= m_Tabs.size(),
                    "lenof(tabSwitchingKeys) >= static_cast<size_t>(m_Tabs.size())");
  const int current = GetCurrentTab();
  for (size_t i = 0; i < m_Tabs.size(); ++i) {
    CMenuKey* tabSwitchKey = m_TabKeys[i];
    FATAL_ASSERT_TEXT(tabSwitchKey, "tabSwitchKey");
    if (!IsCurrentMenuKey(tabSwitchKey))
      continue;
    tabSwitchKey->SetHighlighted(static_cast<int>(i) == current ? TRUE : FALSE);
    // The key may have no window yet; the highlight is then already recorded for its first
    // painting.
    if (tabSwitchKey->m_hWnd != nullptr)
      tabSwitchKey->Invalidate(FALSE);
  }
}

// Returns FALSE and changes nothing for an index out of range, which lets OnArrowKey ask for the
// next page without checking for the last one.
BOOL CTraceInfoDialog::SelectPage(int index)
{
  if (index < 0 || index >= m_TabCtrl.GetItemCount())
    return FALSE;
  // Setting the selection from code sends no TCN_SELCHANGE, so the page switch has to be made
  // explicitly.
  m_TabCtrl.SetCurSel(index);
  ShowCurrentPage();
  return TRUE;
}

// Returns null for an unknown tab and for an id the page does not have. Ids are looked up on the
// given page only.
CWnd* CTraceInfoDialog::GetPageItem(int tab, int id) const
{
  if (tab < 0 || tab >= static_cast<int>(m_Tabs.size()))
    return nullptr;
  return m_Tabs[static_cast<size_t>(tab)].GetDialog().GetDlgItem(id);
}

CString CTraceInfoDialog::GetPageText(int tab, int id) const
{
  CString text;
  if (CWnd* control = GetPageItem(tab, id))
    control->GetWindowText(text);
  return text;
}

// The cast is unchecked, so the id must belong to a combo box. A missing control gives CB_ERR, the
// same -1 as a list without a selection.
int CTraceInfoDialog::GetComboSelection(int id) const
{
  auto* combo = static_cast<CComboBox*>(GetPageItem(TabDescription, id));
  return combo != nullptr ? combo->GetCurSel() : CB_ERR;
}

// Runs after all pages are added. kLabels and kFontOnlyLabels are indexed by page, so a fifth page
// would need a fifth row in both.
void CTraceInfoDialog::LoadControlTexts()
{
  for (size_t tab = 0; tab < m_Tabs.size(); ++tab) {
    CTraceInfoPage& page = m_Tabs[tab].GetDialog();
    for (const Label& label : kLabels[tab]) {
      if (label.id == 0)
        continue;
      if (CWnd* control = page.GetDlgItem(label.id)) {
        control->SetWindowText(LoadResourceString(label.text));
        control->SetFont(&m_LabelFont, TRUE);
      }
    }
    for (int id : kFontOnlyLabels[tab])
      if (id != 0)
        if (CWnd* control = page.GetDlgItem(id))
          control->SetFont(&m_LabelFont, TRUE);
  }
}

// The position of an item is its meaning: FillPages and StoreDescription translate between index
// and code. The list boxes therefore must not sort their items.
void CTraceInfoDialog::FillComboBoxes()
{
  auto combo = [&](int id) { return static_cast<CComboBox*>(GetPageItem(TabDescription, id)); };
  for (int id : {IDC_TI_FIBRE_TYPE, IDC_TI_CONDITION, IDC_TI_TRACE_TYPE})
    if (CComboBox* c = combo(id))
      c->SetFont(&m_LabelFont, TRUE);
  if (CComboBox* c = combo(IDC_TI_FIBRE_TYPE))
    for (UINT text : kFibreTypeTexts)
      c->AddString(LoadResourceString(text));
  if (CComboBox* c = combo(IDC_TI_CONDITION))
    for (UINT text : kConditionTexts)
      c->AddString(LoadResourceString(text));
  if (CComboBox* c = combo(IDC_TI_TRACE_TYPE))
    for (const char16_t* text : kTraceTypeTexts)
      c->AddString(CString(text));
}

void CTraceInfoDialog::FillPages()
{
  TSorData& data = Trace();
  TLenUnit& unit = Unit();
  const TSorBlockGeneralParameters& general = *data.GeneralParameters;
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  const TSorBlockZRVParameters& maker = *data.ZRVParameters;
  // Unlike a plain GetPageItem call, this treats a missing control as fatal, so each id used with
  // it has to exist in its page template.
  const auto set = [&](int tab, int id, const CString& text) {
    CWnd* control = GetPageItem(tab, id);
    FATAL_ASSERT_TEXT(control, "dialog");
    control->SetWindowText(text);
  };

  // Page 0: the description.
  for (int id : {IDC_TI_CABLE, IDC_TI_FIBRE, IDC_TI_FIBRE_TYPE, IDC_TI_START, IDC_TI_END, IDC_TI_CONDITION,
                 IDC_TI_TRACE_TYPE, IDC_TI_OPERATOR, IDC_TI_COMMENT})
    if (CWnd* control = GetPageItem(TabDescription, id))
      control->EnableWindow(m_ReadOnly ? FALSE : TRUE);
  set(TabDescription, IDC_TI_DATE, FormatTraceDateTime(fixed.DTS));
  set(TabDescription, IDC_TI_CABLE, FromTrace(general.CID));
  set(TabDescription, IDC_TI_FIBRE, FromTrace(general.FID));
  set(TabDescription, IDC_TI_START, FromTrace(general.OL));
  set(TabDescription, IDC_TI_END, FromTrace(general.TL));
  set(TabDescription, IDC_TI_OPERATOR, FromTrace(general.OP));
  set(TabDescription, IDC_TI_COMMENT, FromTrace(general.CMT));
  auto combo = [&](int id) { return static_cast<CComboBox*>(GetPageItem(TabDescription, id)); };
  // FT 655 shows item 3; a type outside 651..655 shows nothing.
  const int fibreItem =
      general.FT >= kFirstFibreType && general.FT <= 655 ? std::min(general.FT - kFirstFibreType, 3) : -1;
  combo(IDC_TI_FIBRE_TYPE)->SetCurSel(fibreItem);
  // Records whether the list could show the stored value. Type 654 appears as item 3 like 655 but
  // is marked unknown, so storing an untouched list does not turn it into 655.
  shownCombos[0] = {fibreItem, general.FT >= kFirstFibreType && general.FT <= 655 && general.FT != 654};
  // Slot 0 is the fibre type; the loop fills 1 for the condition and 2 for the trace type, the
  // order in which StoreDescription reads them.
  size_t slot = 1;
  for (const auto& [id, codes, count, stored] :
       {std::tuple{IDC_TI_CONDITION, kConditionCodes, std::size(kConditionCodes), &general.CDF},
        std::tuple{IDC_TI_TRACE_TYPE, kTraceTypeCodes, std::size(kTraceTypeCodes), &fixed.TT}}) {
    // A code that is not in the list shows the first item. The slot then holds item 0 marked
    // unknown, and the stored code survives unless another item is picked.
    combo(id)->SetCurSel(0);
    const int item = FindCode(codes, count, *stored);
    if (item >= 0)
      combo(id)->SetCurSel(item);
    shownCombos[slot++] = {item >= 0 ? item : 0, item >= 0};
  }

  // Page 1: the device.
  set(TabDevice, IDC_TI_SUPPLIER, FromTrace(data.SupplierParameters->SN));
  set(TabDevice, IDC_TI_MAINFRAME, FromTrace(data.SupplierParameters->MFID));
  set(TabDevice, IDC_TI_MODULE_SERIAL, FromTrace(data.SupplierParameters->OMSN));
  set(TabDevice, IDC_TI_MODULE, FromTrace(data.SupplierParameters->OMID));

  // Page 2: the measurement parameters. Distance of a time span: span / n x F.
  const double n = fixed.GI * 1e-5;
  // Subtracted from each time before it becomes a distance, so the lengths below count from this
  // offset and not from the start of the acquisition. GI holds the index times 100000: 146800
  // gives 1.468.
  const double uo = general.UO;
  // An index of 0 would mean a division by zero, so the distance is then shown as 0.
  const auto distance = [&](double time) { return n != 0.0 ? SorDistance::KmOfTimeFolded(time, n) : 0.0; };
  set(TabMeasurement, IDC_TI_AW, Printf("%.1lf", fixed.AW * 0.1));
  set(TabMeasurement, IDC_TI_N, Printf("%.5lf", n));
  const double lmax = unit.FromKm(distance(fixed.AR - uo));
  set(TabMeasurement, IDC_TI_LMAX, UnitText([&](char* b, size_t s) { return unit.FormatNumber(b, s, lmax); }));
  set(TabMeasurement, IDC_TI_LMAX_UNIT, Utf8(unit.GetCurrentName()));
  const double l1 = distance(fixed.AO - uo);
  // Uses the time at index GetPointsCount, one step past the last point, as the end of the trace.
  const double l2 = distance(fixed.PointToTime(fixed.GetPointsCount()) - uo);
  set(TabMeasurement, IDC_TI_L1, UnitText([&](char* b, size_t s) { return unit.FormatLength(b, s, l1, false); }));
  set(TabMeasurement, IDC_TI_L2, UnitText([&](char* b, size_t s) { return unit.FormatLength(b, s, l2, false); }));
  const double resolution =
      data.AveragingOverride != 0 ? data.MeasuredPointSpacing : distance(fixed.DS.empty() ? 0.0 : fixed.DS[0] * 1e-4);
  set(TabMeasurement, IDC_TI_DL, Printf("%.2lg", unit.ToSmallUnit(resolution)));
  set(TabMeasurement, IDC_TI_DL_UNIT, Utf8(unit.GetSmallUnitName()));
  if (CWnd* tp = GetPageItem(TabMeasurement, IDC_TI_TP))
    tp->SetWindowText(Utf8(std::to_string(PulseWidthAtOffset(data))));
  // The same pair of controls shows either a time or a number of averages, so the label is set
  // together with the value. The number is NAV divided by NASF in whole numbers: 7000 by 1000
  // gives 7.
  if (maker.IsTimeMode()) {
    const int32_t t = data.AveragingOverride != 0 ? data.OverrideAveragingTime : fixed.AT;
    char buffer[32];
    // The time counts tenths of a second, 600 to the minute: 1850 gives 1850 / 600 = 3 minutes and
    // 185 % 60 = 5 seconds, shown as "03:05".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", t / 600, (t / 10) % 60);
    set(TabMeasurement, IDC_TI_AVERAGING_LABEL, LoadResourceString(IDS_TI_AVERAGING_TIME));
    set(TabMeasurement, IDC_TI_AVERAGING, Utf8(buffer));
  } else {
    // A NASF of 0 counts the averages as they stand.
    const int32_t averages = data.AveragingOverride != 0 ? data.OverrideAverages
                             : maker.NASF != 0           ? fixed.NAV / maker.NASF
                                                         : fixed.NAV;
    set(TabMeasurement, IDC_TI_AVERAGING_LABEL, LoadResourceString(IDS_TI_AVERAGES));
    set(TabMeasurement, IDC_TI_AVERAGING, Utf8(std::to_string(averages)));
  }
  set(TabMeasurement, IDC_TI_DEAD_ZONE,
      LoadResourceString((maker.Flags & 0x0004) ? IDS_TI_DEAD_ZONE_ON : IDS_TI_DEAD_ZONE_OFF));
  set(TabMeasurement, IDC_TI_AUTO_PARAMS,
      LoadResourceString((maker.Flags & 0x0800) ? IDS_TI_AUTO_PARAMS_YES : IDS_TI_AUTO_PARAMS_NO));

  // Page 3: the analysis parameters.
  set(TabAnalysis, IDC_TI_BC, Printf("%.1lf", -fixed.BC * 0.1));
  // Kept as a separate step because OnAnalysisParameters repeats it after each edit.
  FillAnalysisThresholds();
}

// The thresholds are stored as whole thousandths, so an LT of 200 shows as 0.200. RT is stored
// with its sign reversed: 40000 shows as -40.000. CT is converted from per km to the current
// length unit.
void CTraceInfoDialog::FillAnalysisThresholds()
{
  TSorData& data = Trace();
  TLenUnit& unit = Unit();
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  const auto set = [&](int id, const CString& text) {
    CWnd* control = GetPageItem(TabAnalysis, id);
    FATAL_ASSERT_TEXT(control, "dialog");
    control->SetWindowText(text);
  };
  set(IDC_TI_LT, Threshold(fixed.LT * 0.001));
  set(IDC_TI_RT, Threshold(-fixed.RT * 0.001));
  set(IDC_TI_ET, Threshold(fixed.ET * 0.001));
  set(IDC_TI_CT, Threshold(unit.AttenuationToUnit(data.ZRVParameters->CT * 0.001)));
  set(IDC_TI_CT_UNIT, Utf8(unit.GetAttenuationUnit().c_str()));
}

// Lets the user pick one of four thresholds and enter a new value, which goes straight into the
// first trace. The lines, the entries table and the switch share one order, so a new threshold has
// to take the same place in all three.
void CTraceInfoDialog::OnAnalysisParameters()
{
  if (m_ReadOnly)
    return;
  SelectPage(TabAnalysis);
  TSorData& data = Trace();
  TLenUnit& unit = Unit();
  TSorBlockFixedParameters& fixed = *data.FixedParameters;
  const double lt = fixed.LT * 0.001;
  const double rt = -fixed.RT * 0.001;
  const double et = fixed.ET * 0.001;
  const double ct = unit.AttenuationToUnit(data.ZRVParameters->CT * 0.001);
  const std::vector<CString> lines = {Printf("LT = %.2lf", lt), Printf("RT = %.1lf", rt), Printf("ET = %.2lf", et),
                                      Printf("CT = %.2lf", ct)};
  const std::optional<int> chosen = GetTraceEditPrompts().chooseLine(lines);
  // Covers a cancelled choice as well as an index that has no entry in the table below.
  if (!chosen || *chosen < 0 || *chosen > 3)
    return;
  // The attenuation is kept per km in 16 bits: no more than that per unit.
  const double ctMaximum = std::min(65.0, unit.AttenuationToUnit(TraceThresholds::kLargestThreshold));
  // What the value prompt needs for one threshold: caption, current value, number of decimals and
  // the permitted range.
  struct Entry {
    const char16_t* prompt;
    double value;
    int8_t digits;
    double minimum;
    double maximum;
  };
  // RT is negative by nature, so its range runs from -65.0 to -0.1, while the others start at 0.
  const Entry entries[] = {{u"LT = ", lt, 2, 0.0, 65.0},
                           {u"RT = ", rt, 1, -65.0, -0.1},
                           {u"ET = ", et, 2, 0.0, 65.0},
                           {u"CT = ", ct, 2, 0.0, ctMaximum}};
  const Entry& e = entries[*chosen];
  const std::optional<double> value =
      GetTraceEditPrompts().changeValue(CString(e.prompt), e.value, e.digits, e.minimum, e.maximum);
  if (!value)
    return;
  switch (*chosen) {
  case 0:
    TraceThresholds::SetLossThreshold(fixed, *value);
    break;
  case 1:
    TraceThresholds::SetReflectanceThreshold(fixed, *value);
    break;
  case 2:
    TraceThresholds::SetEndThreshold(fixed, *value);
    break;
  default:
    // The user typed a value per current length unit, but the trace keeps it per km, so the
    // conversion made for display is reversed here.
    TraceThresholds::SetCtThreshold(*data.ZRVParameters, unit.AttenuationFromUnit(*value));
    break;
  }
  // Reads the values back from the trace, so the page shows what was really stored and not what
  // was typed.
  FillAnalysisThresholds();
  m_AnalysisParamsChanged = true;
}

// Brings the analysis page to the front first, so the user sees the value being changed. The field
// and m_MeasParamsChanged are touched only if the helper reports a change.
void CTraceInfoDialog::OnChangeBackscatter()
{
  if (m_ReadOnly)
    return;
  SelectPage(TabAnalysis);
  const ParameterChange change = ChangeBackscatterCoefficient(Trace());
  if (!change.changed)
    return;
  m_MeasParamsChanged = true;
  if (CWnd* bc = GetPageItem(TabAnalysis, IDC_TI_BC))
    bc->SetWindowText(Printf("%.1lf", change.value));
}

// Works like OnChangeBackscatter but on the measurement page, and shows the index with the same
// five decimals as FillPages.
void CTraceInfoDialog::OnChangeRefractiveIndex()
{
  if (m_ReadOnly)
    return;
  SelectPage(TabMeasurement);
  const ParameterChange change = ChangeRefractiveIndex(Trace());
  if (!change.changed)
    return;
  m_MeasParamsChanged = true;
  if (CWnd* n = GetPageItem(TabMeasurement, IDC_TI_N))
    n->SetWindowText(Printf("%.5lf", change.value));
}

// The condition is tested first, so no question appears when there is nothing to copy; the answer
// then counts as no.
bool CTraceInfoDialog::AskForAllTraces(bool condition)
{
  return condition && GetTraceEditPrompts().askYesNo(IDS_TI_COPY_TO_GROUP);
}

// The pointers are borrowed from RefList and not owned. Without the group, the list holds just the
// first trace.
std::vector<TSorData*> CTraceInfoDialog::TargetTraces(bool all) const
{
  return all ? RefList : std::vector<TSorData*>{RefList.front()};
}

// Moves the zero point of the distance scale to a chosen event, for one trace or the whole group.
// The permitted range comes from the events of the first trace.
void CTraceInfoDialog::OnChangeLc()
{
  if (m_ReadOnly)
    return;
  TSorData& data = Trace();
  const int events = data.KeyEvents ? data.KeyEvents->Events.Count() : 0;
  // Without events there is nothing to start the scale at.
  if (events < 1)
    return;
  const bool all = AskForAllTraces(RefList.size() > 1);
  // Event indices start at 0, so with 6 events the prompt accepts 0 to 5, without decimals.
  const std::optional<double> entered = GetTraceEditPrompts().changeValue(
      CString(u"LC = "), data.ZRVParameters->SpanBegin.Value, 0, 0.0, static_cast<double>(events - 1));
  if (!entered)
    return;
  const int k = static_cast<int>(*entered);
  for (TSorData* target : TargetTraces(all)) {
    const int count = target->KeyEvents ? target->KeyEvents->Events.Count() : 0;
    // A companion trace without events stays as it is.
    if (count < 1)
      continue;
    // A trace with fewer events uses its last one: index 5 in a trace of 4 events becomes 3.
    const int e = count > k ? k : count - 1;
    // The event's time becomes the user offset that FillPages subtracts, so distances then count
    // from this event.
    target->GeneralParameters->UO = target->KeyEvents->Events.At(e)->EPT;
    target->ZRVParameters->SpanBegin.Type = kSpanStartMode;
    target->ZRVParameters->SpanBegin.Value = e;
  }
  // Sent once after the loop, so observers find the whole group already updated.
  Document().NotifyObservers(DocChangeTraceInfo);
}

// Copies the description controls into the first trace or the whole group. The first trace is
// written even if nothing changed; m_DescriptionChanged only decides whether the question about
// the group is worth asking.
void CTraceInfoDialog::StoreDescription()
{
  const bool all = AskForAllTraces(m_DescriptionChanged && RefList.size() >= 2);
  const auto text = [&](int id) { return ToNarrowText(GetPageText(TabDescription, id)); };
  // A list the user left as it was shown keeps a value it could not show.
  const auto chosen = [&](int id, const ShownCombo& shown) {
    // For a stored type of 654 the list showed item 3 marked unknown. If item 3 is still selected
    // the result is -1, and the type stays 654 in each target.
    const int selection = GetComboSelection(id);
    return selection == shown.item && !shown.known ? -1 : selection;
  };
  const int fibre = chosen(IDC_TI_FIBRE_TYPE, shownCombos[0]);
  const int condition = chosen(IDC_TI_CONDITION, shownCombos[1]);
  const int traceType = chosen(IDC_TI_TRACE_TYPE, shownCombos[2]);
  for (TSorData* target : TargetTraces(all)) {
    TSorBlockGeneralParameters& general = *target->GeneralParameters;
    general.CID = text(IDC_TI_CABLE);
    general.FID = text(IDC_TI_FIBRE);
    // A negative index means no selection or a value to be kept. Otherwise item 1 gives 651 + 1 =
    // 652, and item 3 gives 655.
    if (fibre >= 0)
      general.FT = static_cast<int16_t>(fibre == 3 ? 655 : kFirstFibreType + fibre);
    general.OL = text(IDC_TI_START);
    general.TL = text(IDC_TI_END);
    if (condition >= 0 && condition < static_cast<int>(std::size(kConditionCodes)))
      general.CDF = kConditionCodes[condition];
    general.OP = text(IDC_TI_OPERATOR);
    general.CMT = text(IDC_TI_COMMENT);
    if (traceType >= 0 && traceType < static_cast<int>(std::size(kTraceTypeCodes)))
      target->FixedParameters->TT = kTraceTypeCodes[traceType];
  }
}

// The only place that stores the description. It has to read the controls before EndDialog closes
// the window.
void CTraceInfoDialog::OnOK()
{
  if (!m_ReadOnly)
    StoreDescription();
  EndDialog(IDOK);
}

BOOL CTraceInfoDialog::OnEnterKey()
{
  OnOK();
  return TRUE;
}

// Escape does the same as Enter: the description is stored and the dialog closes, so edits are not
// discarded.
BOOL CTraceInfoDialog::OnEscapeKey()
{
  OnOK();
  return TRUE;
}

// Receives the notifications that CTraceInfoPage::OnCommand passes up and follows the focus
// through the edit fields.
BOOL CTraceInfoDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (IsDescriptionEdit(id) && (code == EN_SETFOCUS || code == EN_KILLFOCUS)) {
    // When focus moves between two fields, the old one reports its loss before the new one reports
    // its gain, so the new id is what remains.
    m_FocusedFieldId = code == EN_SETFOCUS ? id : 0;
    return TRUE;
  }
  return CReflectDialog::OnCommand(wParam, lParam);
}

// Ignores null and controls that are not edit fields, so the focus methods can pass whatever they
// land on.
void CTraceInfoDialog::SelectAllOfEdit(CWnd* window)
{
  if (window == nullptr || !IsDescriptionEdit(window->GetDlgCtrlID()))
    return;
  window->SendMessage(EM_SETSEL, 0, -1);
  window->SendMessage(EM_SCROLLCARET, 0, 0);
}

// Moves the focus down the description page: from outside into the first control, then from
// control to control in tab order.
void CTraceInfoDialog::FocusNextField()
{
  if (m_ReadOnly)
    return;
  CTraceInfoPage& page = m_Tabs.at(TabDescription).GetDialog();
  CWnd* focused = CWnd::GetFocus();
  if (focused == nullptr || !page.IsChild(focused)) {
    // From the tabs (or nowhere) into the page.
    CWnd* first = page.GetNextDlgTabItem(nullptr);
    if (first != nullptr) {
      first->SetFocus();
      SelectAllOfEdit(first);
    }
    return;
  }
  if (focused->GetDlgCtrlID() == IDCANCEL) {
    m_TabCtrl.SetFocus();
    return;
  }
  if (IsDescriptionCombo(focused->GetDlgCtrlID())) {
    auto* combo = static_cast<CComboBox*>(focused);
    // While the list is open, the key moves the selection inside it and stops at the last item;
    // the focus stays put.
    if (combo->GetDroppedState()) {
      if (combo->GetCurSel() < combo->GetCount() - 1)
        combo->SetCurSel(combo->GetCurSel() + 1);
      return;
    }
  }
  // The tab order is circular, so the control after the last one is the first again.
  CWnd* next = page.GetNextDlgTabItem(focused, FALSE);
  if (next != nullptr) {
    next->SetFocus();
    SelectAllOfEdit(next);
  }
}

// The counterpart of FocusNextField, but with the focus outside the page it does nothing, since
// there is nothing above the tabs.
void CTraceInfoDialog::FocusPreviousField()
{
  if (m_ReadOnly)
    return;
  CTraceInfoPage& page = m_Tabs.at(TabDescription).GetDialog();
  CWnd* focused = CWnd::GetFocus();
  if (focused == nullptr || !page.IsChild(focused))
    return;
  const int id = focused->GetDlgCtrlID();
  // From the first control of a page up to the tabs.
  if (id == IDC_TI_DATE || id == IDC_TI_SUPPLIER || id == IDC_TI_AW || id == IDC_TI_BC) {
    m_TabCtrl.SetFocus();
    return;
  }
  if (IsDescriptionCombo(focused->GetDlgCtrlID())) {
    auto* combo = static_cast<CComboBox*>(focused);
    if (combo->GetDroppedState()) {
      if (combo->GetCurSel() > 0)
        combo->SetCurSel(combo->GetCurSel() - 1);
      return;
    }
  }
  CWnd* previous = page.GetNextDlgTabItem(focused, TRUE);
  if (previous != nullptr) {
    previous->SetFocus();
    SelectAllOfEdit(previous);
  }
}

// Left and right switch pages, up and down move within the description page. An arrow key counts
// as handled even where it has no effect, so it does not go on to other handling.
BOOL CTraceInfoDialog::OnArrowKey(ArrowDirection direction)
{
  const int current = GetCurrentTab();
  switch (direction) {
  case ArrowLeft:
    // Stops at the first page and also covers -1, when no tab is selected.
    if (current > 0)
      SelectPage(current - 1);
    break;
  case ArrowRight:
    SelectPage(current + 1);
    break;
  case ArrowUp:
    if (current == TabDescription)
      FocusPreviousField();
    break;
  case ArrowDown:
    if (current == TabDescription)
      FocusNextField();
    break;
  default:
    return FALSE;
  }
  return TRUE;
}

// Opens the text prompt for an edit field and toggles the list of a combo box.
void CTraceInfoDialog::ActivateFocusedControl()
{
  CWnd* focused = CWnd::GetFocus();
  if (focused == nullptr || !m_Tabs.at(TabDescription).GetDialog().IsChild(focused))
    return;
  const int id = focused->GetDlgCtrlID();
  if (IsDescriptionEdit(id)) {
    EditFocusedField();
  } else if (IsDescriptionCombo(id)) {
    auto* combo = static_cast<CComboBox*>(focused);
    // Read before the toggle and set again after it, so that opening or closing the list does not
    // alter the choice.
    const int selection = combo->GetCurSel();
    combo->ShowDropDown(combo->GetDroppedState() ? FALSE : TRUE);
    combo->SetCurSel(selection);
    // Set on each toggle, whether or not another item gets picked, because the item is chosen by
    // other keys while the list is open.
    m_DescriptionChanged = true;
  }
}

BOOL CTraceInfoDialog::OnSpaceKey()
{
  if (GetCurrentTab() == TabDescription)
    ActivateFocusedControl();
  return TRUE;
}

// A tap on an edit field opens its prompt. FALSE leaves other windows to their usual handling; the
// tap is consumed even in read-only mode, where EditFocusedField returns at once.
BOOL CTraceInfoDialog::OnStylusUp(const MSG& msg)
{
  CWnd* window = CWnd::FromHandle(msg.hwnd);
  if (window == nullptr || !IsDescriptionEdit(window->GetDlgCtrlID()) ||
      !m_Tabs.at(TabDescription).GetDialog().IsChild(window))
    return FALSE;
  // EditFocusedField goes by this id and not by the window, so it is set here without waiting for
  // a focus notification.
  m_FocusedFieldId = window->GetDlgCtrlID();
  EditFocusedField();
  return TRUE;
}

// Edits the field named by m_FocusedFieldId in a separate prompt. An id of 0, left behind when an
// edit field loses the focus, matches no field and ends the method.
void CTraceInfoDialog::EditFocusedField()
{
  if (GetCurrentTab() != TabDescription || m_ReadOnly)
    return;
  // The result points into the constant table, so it stays valid if the prompt takes the focus and
  // m_FocusedFieldId is reset meanwhile.
  const auto field = std::find_if(std::begin(kDescriptionFields), std::end(kDescriptionFields),
                                  [this](const DescriptionField& f) { return f.id == m_FocusedFieldId; });
  if (field == std::end(kDescriptionFields))
    return;
  CWnd* edit = GetPageItem(TabDescription, field->id);
  if (edit == nullptr)
    return;
  CString text;
  edit->GetWindowText(text);
  const std::optional<CString> typed = GetTraceEditPrompts().editText(LoadResourceString(field->caption), text);
  // No value means the prompt was cancelled; an empty text is a real answer and clears the field.
  if (typed) {
    edit->SetWindowText(*typed);
    m_DescriptionChanged = true;
  }
  // If the prompt had taken the focus, returning it triggers EN_SETFOCUS, and OnCommand records
  // the field again for the next edit.
  edit->SetFocus();
  SelectAllOfEdit(edit);
}

// The key handlers clear the notification result and leave the work, including the read-only
// check, to the method they call.
void CTraceInfoDialog::OnAnalysisParametersKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  OnAnalysisParameters();
}

void CTraceInfoDialog::OnChangeBackscatterKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  OnChangeBackscatter();
}

void CTraceInfoDialog::OnChangeRefractiveIndexKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  OnChangeRefractiveIndex();
}

void CTraceInfoDialog::OnChangeLcKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  OnChangeLc();
}

// The tab key handlers need no read-only check, as switching pages changes no data. SelectPage
// also moves the highlight to the matching key.
void CTraceInfoDialog::OnTab0Key(NMHDR*, LRESULT* result)
{
  *result = 0;
  SelectPage(TabDescription);
}

void CTraceInfoDialog::OnTab1Key(NMHDR*, LRESULT* result)
{
  *result = 0;
  SelectPage(TabDevice);
}

void CTraceInfoDialog::OnTab2Key(NMHDR*, LRESULT* result)
{
  *result = 0;
  SelectPage(TabMeasurement);
}

void CTraceInfoDialog::OnTab3Key(NMHDR*, LRESULT* result)
{
  *result = 0;
  SelectPage(TabAnalysis);
}
