/*
 * Lets the user browse, show, hide, activate, analyse, edit and delete the document's OTDR traces
 * through a tree, a preview and a summary text. The document's refsList holds the real state:
 * FillTree rebuilds the tree from it, and items maps a list index to its tree item. Keys, taps and
 * submenu commands act on the selected index, change the list at once and record what changed in
 * results. A new selection posts a message that ends in ShowSelectedTrace. Toggling, deletion and
 * submenu commands are refused while a measurement runs.
 */
#include "traceview/TraceListDialog.h"

#include <cstdio>
#include <string>

#include "analysis/EventTable.h"
#include "analysis/TAutoData.h"
#include "analysis/TTH.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/InstrumentLock.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/TMeasure.h"
#include "appcore/TraceEditPrompts.h"
#include "appcore/TraceParameterChange.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/MenuKey.h"
#include "devui/MenuKeyFactory.h"
#include "devui/ProcessingDialog.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "traceview/RedrawGuard.h"
#include "traceview/TraceInfoDialog.h"
#include "traceview/TracePlotCtrl.h"

namespace {

constexpr const char* kAssertSource = "TraceListDialog";
// Suffix that marks the active trace's text in the tree. kActiveMarkLength must equal its length,
// because UnmarkActiveItem cuts off that many characters.
constexpr const char16_t* kActiveMark = u" ~ ";
constexpr int kActiveMarkLength = 3;
constexpr int32_t kServiceAnalyse = 714;

// One template for the whole program, so it outlives the dialog that made it. The owner is
// returned by reference so that callers can replace or reset it.
std::unique_ptr<TSorData>& TraceTemplate()
{
  static std::unique_ptr<TSorData> traceTemplate;
  return traceTemplate;
}

CString Utf8(const std::string& text) { return CString(Utf8ToWideString(text).c_str()); }

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf.
std::string Printf(const char* format, double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Complement of each channel, for example (255, 0, 0) gives (0, 255, 255).
COLORREF Inverted(COLORREF colour)
{
  return RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
}

// Distance (km) of the time just after the trace's last point.
double TraceLength(const TSorData& data)
{
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  return data.TimeToDistance(fixed.PointToTime(fixed.GetPointsCount()));
}

}  // namespace

// Builds text such as "SM 1310 nm" from the nominal wavelength and the fibre type found in the
// module id. The type is looked for just before the wavelength digits, then at the start of the
// id, and falls back to SM. When the digits are absent from the id, only the wavelength is given.
CString TraceModeLine(const TSorData& data)
{
  const int wavelength = data.GeneralParameters->NW;
  const std::string digits = std::to_string(wavelength);
  const std::string module = data.SupplierParameters->OMID.c_str();
  const size_t at = module.find(digits);
  if (at == std::string::npos)
    return Utf8(digits + " nm");
  // Takes up to three characters before the digits. "SM1310" has only two there and gives "SM";
  // "9/SM1310" gives "/SM", which the slash rule cuts to "SM".
  std::string mode = module.substr(at >= 3 ? at - 3 : 0, at >= 3 ? 3 : at);
  if (mode.find('/') != std::string::npos && mode.size() > 2)
    mode = mode.substr(mode.size() - 2);
  const auto known = [](const std::string& m) { return m == "SM" || m == "MM"; };
  if (!known(mode)) {
    // Covers ids with a separator before the digits: "MM-850" yields "MM-" above, which is not
    // known, while its first two characters are "MM".
    mode = module.substr(0, 2);
    if (!known(mode))
      mode = "SM";
  }
  return Utf8(mode + " " + digits + " nm");
}

// Returns the lines joined by line breaks, with none after the last. rangeUnit applies to the
// range and length, pointUnit to the point spacing.
CString TraceSummaryText(const TSorData& data, TLenUnit& rangeUnit, TLenUnit& pointUnit)
{
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  const TSorBlockZRVParameters& maker = *data.ZRVParameters;
  std::vector<CString> lines;
  lines.push_back(TraceModeLine(data));
  // GI is stored as the index times 100000, so 146800 prints as 1.46800.
  lines.push_back(Utf8("n = " + Printf("%.5lf", fixed.GI * 1e-5)));
  // BC is stored as a positive count of tenths of a dB, so 800 prints as -80.0.
  lines.push_back(Utf8("BC = " + Printf("%.1lf", -fixed.BC * 0.1) + " dB "));

  const double rangeKm = data.TimeToDistance(fixed.AR);
  // Adding 0.5 before the cast rounds to the nearest whole unit, so 9.6 shows as 10. With a 10 km
  // range and a 6 km trace the line reads "Lmax = 10 (6.0)" in kilometres.
  std::string range = "Lmax = " + std::to_string(static_cast<int>(rangeUnit.FromKm(rangeKm) + 0.5));
  const double lengthKm = TraceLength(data);
  // A trace well short of its range says how long it is.
  if (lengthKm / static_cast<float>(rangeKm) < 0.8)
    range += " (" + Printf("%.1lf", rangeUnit.FromKm(lengthKm)) + ")";
  lines.push_back(Utf8(range + " " + rangeUnit.GetCurrentName()));

  // Only the first pulse width is shown; an empty list prints 0 rather than being indexed.
  lines.push_back(Utf8("Tp = " + std::to_string(fixed.PWU.empty() ? 0 : fixed.PWU[0]) + " ns"));
  lines.push_back(Utf8("dL = " + Printf("%.2lg", pointUnit.ToSmallUnit(fixed.GetPointSpacing())) + " " +
                       pointUnit.GetSmallUnitName()));

  // Averaging is shown either as a count or as a time, depending on the mode. In both cases a
  // nonzero AveragingOverride puts the override value in place of the one from the trace's blocks.
  if (!maker.IsTimeMode()) {
    const int32_t averages =
        data.AveragingOverride != 0 ? data.OverrideAverages : CTracePlotCtrl::AveragesDone(fixed.NAV, maker.NASF);
    lines.push_back(Utf8("Nav = " + std::to_string(averages)));
  } else {
    const int32_t t = data.AveragingOverride != 0 ? data.OverrideAveragingTime : fixed.AT;
    char buffer[32];
    // The time is in tenths of a second: 1830 gives 1830 / 600 = 3 minutes and 183 % 60 = 3
    // seconds, shown as 03:03.
    std::snprintf(buffer, sizeof buffer, "Time=%02d:%02d", t / 600, (t / 10) % 60);
    lines.push_back(Utf8(buffer));
  }
  lines.push_back(CString(fixed.GetDateTimeText().c_str()));

  CString text;
  for (size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (i + 1 < lines.size() ? u"\n" : u"");
  return text;
}

IMPLEMENT_DYNAMIC(CTraceListDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(CTraceListDialog, CReflectDialog)
ON_NOTIFY(TVN_SELCHANGED, IDC_TL_TREE, &CTraceListDialog::OnTreeSelChanged)
ON_MESSAGE(CTraceListDialog::kShowSelectedMessage, &CTraceListDialog::OnShowSelected)
ON_NOTIFY_REFLECT(ID_TL_ANALYSIS, &CTraceListDialog::OnAnalysisKey)
ON_NOTIFY_REFLECT(ID_TL_CHANGE_BC_RI, &CTraceListDialog::OnChangeBcRiKey)
ON_NOTIFY_REFLECT(ID_TL_DELETE, &CTraceListDialog::OnDeleteKey)
ON_NOTIFY_REFLECT(ID_TL_INFORMATION, &CTraceListDialog::OnInformationKey)
END_MESSAGE_MAP()

CTraceListDialog::CTraceListDialog(CCEMorvikReflectDoc& document, TLenUnit* lenUnit, CWnd* parent)
    : CReflectDialog(IDD, parent, document), lenUnit(lenUnit)
{
  // Only the object is made here. Its window comes later in InitControls, which is why other
  // methods test m_hWnd before using it.
  m_PrevDlg = std::make_unique<CPrevDialog>(this);
}

CTraceListDialog::~CTraceListDialog()
{
  // Unregisters first, so that no document change is delivered to a dialog being taken apart.
  Document().RemoveObserver(this);
  analysisKey = changeKey = deleteKey = informationKey = nullptr;
  if (m_PrevDlg && m_PrevDlg->m_hWnd != nullptr)
    m_PrevDlg->DestroyWindow();
}

TSorData* CTraceListDialog::GetTraceTemplate() { return TraceTemplate().get(); }

void CTraceListDialog::ResetTraceTemplate() { TraceTemplate().reset(); }

CRefList& CTraceListDialog::List() const { return Document().refsList; }

// A missing device manager or measurer counts as not running, so editing stays possible without an
// instrument.
bool CTraceListDialog::IsMeasurementRunning() const
{
  OtdrDeviceManager* manager = FindAppDeviceManager();
  TMeasure* measure = manager != nullptr ? manager->GetMeasurer() : nullptr;
  return measure != nullptr && measure->IsRunning();
}

void CTraceListDialog::DoDataExchange(CDataExchange* pDX)
{
  CReflectDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TL_TREE, m_treeDir);
}

// The pointers are kept as well as returned, because UpdateMenuKeys enables the keys through them
// and RunSubmenu uses two of them as anchors.
MenuKeys CTraceListDialog::CreateMenuKeys()
{
  analysisKey = AddStandardMenuKey(ID_TL_ANALYSIS, ID_TL_ANALYSIS);
  changeKey = AddStandardMenuKey(ID_TL_CHANGE_BC_RI, ID_TL_CHANGE_BC_RI);
  deleteKey = AddStandardMenuKey(ID_TL_DELETE, ID_TL_DELETE);
  informationKey = AddStandardMenuKey(ID_TL_INFORMATION, ID_TL_INFORMATION);
  return {analysisKey, changeKey, deleteKey, informationKey};
}

// Information needs only a trace in the list; the other three keys also need the measurement to be
// idle. Must be called again whenever the list becomes empty or gets its first trace.
void CTraceListDialog::UpdateMenuKeys()
{
  const bool traces = List().GetRefCount() > 0;
  const bool editable = traces && !IsMeasurementRunning();
  for (CMenuKey* key : {analysisKey, changeKey, deleteKey})
    if (key != nullptr && key->m_hWnd != nullptr)
      key->EnableWindow(editable ? TRUE : FALSE);
  if (informationKey != nullptr && informationKey->m_hWnd != nullptr)
    informationKey->EnableWindow(traces ? TRUE : FALSE);
}

void CTraceListDialog::InitControls()
{
  CreateCommonFont(treeFont, 13, 400);
  m_treeDir.SetFont(&treeFont, TRUE);
  // The list is created empty because FillTree begins by deleting it and asserts that the deletion
  // succeeds.
  FATAL_ASSERT(m_ImageList.Create(kImageSize, kImageSize, ILC_COLOR, 0, 0));
  FATAL_ASSERT(m_PrevDlg->Create(IDD_PREVIEW, this));
  PlacePreview();
  m_PrevDlg->ShowWindow(SW_SHOW);
  m_PrevDlg->PrepareCanvas();
}

// Lays the preview window over the placeholder control and hides the placeholder. It reads the
// placeholder's current rectangle, so it has to be repeated after a layout change.
void CTraceListDialog::PlacePreview()
{
  CWnd* area = GetDlgItem(IDC_TL_PREVIEW);
  if (area == nullptr || m_PrevDlg->m_hWnd == nullptr)
    return;
  CRect rect;
  area->GetWindowRect(&rect);
  // GetWindowRect gives screen coordinates, while a child window is placed in its parent's client
  // coordinates.
  ScreenToClient(&rect);
  area->ShowWindow(SW_HIDE);
  m_PrevDlg->SetWindowPos(&CWnd::wndTop, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE);
}

BOOL CTraceListDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  InitControls();
  // With no visible trace the index is -1, for which ItemOf returns null, so FillTree selects
  // nothing itself.
  indexToSelect = List().HasVisibleRefs() ? List().GetActiveIndex() : -1;
  FillTree();
  UpdateMenuKeys();
  if (HTREEITEM selected = m_treeDir.GetSelectedItem())
    m_treeDir.EnsureVisible(selected);
  m_treeDir.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
  GetLayouter().FitToScreen();
  // FitToScreen may have moved or resized the placeholder since InitControls, so the preview is
  // aligned again.
  PlacePreview();
  // Registered last, when the tree and preview exist for OnDocumentChanged to work on.
  Document().AddObserver(this);
  // FALSE tells the framework to leave the focus alone, since FillTree has already given it to the
  // tree.
  return FALSE;
}

void CTraceListDialog::OnDocumentChanged(CCEMorvikReflectDoc&, int32_t change)
{
  if (m_hWnd == nullptr)
    return;
  // A run's later pass replaces its trace's data: the preview and the
  // summary show the data as it is now.
  if (change == DocChangeRedraw) {
    ShowSelectedTrace();
    return;
  }
  if (change != DocChangeContents && change != DocChangeTraceDeleted)
    return;
  // The tree is made again over the list as it is now; the focus stays where
  // it is (a box over the list keeps it).
  const HWND focus = ::GetFocus();
  const int selected = GetSelectedIndex();
  // The selection is kept by position, not by trace. If that position no longer exists, the active
  // trace is selected instead.
  indexToSelect = selected >= 0 && selected < List().GetRefCount() ? selected : List().GetActiveIndex();
  FillTree();
  UpdateMenuKeys();
  // FillTree moves the focus to the tree, so the earlier owner gets it back, provided its window
  // still exists.
  if (focus != nullptr && ::IsWindow(focus))
    ::SetFocus(focus);
  if (GetSelectedIndex() >= 0)
    ShowSelectedTrace();
}

HTREEITEM CTraceListDialog::ItemOf(int index) const
{
  return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : nullptr;
}

// Linear search, the reverse of ItemOf. A null item gives -1, because FillTree never stores a
// null.
int CTraceListDialog::IndexOf(HTREEITEM item) const
{
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == item)
      return static_cast<int>(i);
  return -1;
}

// Returns -1 for no selection, and also when the tree still has more items than the list has
// traces, so a result of 0 or more can be passed to GetRef.
int CTraceListDialog::GetSelectedIndex() const
{
  const int index = IndexOf(m_treeDir.GetSelectedItem());
  return index < List().GetRefCount() ? index : -1;
}

void CTraceListDialog::SelectIndex(int index)
{
  if (HTREEITEM item = ItemOf(index))
    m_treeDir.SelectItem(item);
}

// Rebuilds images, items and marks from the list, then selects indexToSelect, which callers set
// beforehand. Tree item i, items[i], image i and list entry i must all refer to the same trace.
void CTraceListDialog::FillTree()
{
  // Painting is switched off so that the emptied and half-filled tree is not drawn.
  m_treeDir.SendMessage(WM_SETREDRAW, FALSE, 0);
  RedrawGuard redraw(m_treeDir);
  CRefList& list = List();
  const int count = list.GetRefCount();
  FATAL_ASSERT(m_ImageList.DeleteImageList());
  FATAL_ASSERT_TEXT(m_ImageList.Create(kImageSize, kImageSize, ILC_COLOR, 0, 0),
                    "m_ImageList.Create( LEFTPANEL_IMAGE_WIDTH, LEFTPANEL_IMAGE_HEIGHT, ILC_COLOR, 0, 0)");
  // The last trace gone leaves an empty list; there is no square to draw.
  if (count > 0) {
    // The old bitmap is released first, since the same object is about to receive a new handle.
    squares.DeleteObject();
    CClientDC screen(this);
    CDC dc;
    FATAL_ASSERT(dc.CreateCompatibleDC(&screen));
    // Full colour whatever the display's depth, so that the list reads the
    // squares as drawn.
    FATAL_ASSERT(squares.CreateBitmap(kImageSize * count, kImageSize, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&squares);
    const bool inverted = GetAppConfiguration().GetInvertBackground();
    for (int i = 0; i < count; ++i) {
      const COLORREF colour = list.GetRef(i).colour;
      dc.FillSolidRect(i * kImageSize, 0, kImageSize, kImageSize, inverted ? Inverted(colour) : colour);
    }
    // The bitmap must be out of the device context before Add, as an image list cannot take a
    // bitmap that is still selected into one.
    dc.SelectObject(old);
    FATAL_ASSERT(m_ImageList.Add(&squares, static_cast<CBitmap*>(nullptr)) != -1);
    m_treeDir.SetImageList(&m_ImageList, TVSIL_NORMAL);
  } else {
    m_treeDir.SetImageList(nullptr, TVSIL_NORMAL);
  }
  FATAL_ASSERT(m_treeDir.DeleteAllItems());
  items.clear();
  for (int i = 0; i < count; ++i) {
    CRef& ref = list.GetRef(i);
    // The same index serves as normal and selected image, so the colour square does not change on
    // selection.
    HTREEITEM item = m_treeDir.InsertItem(ref.GetName(), i, i);
    FATAL_ASSERT(item != nullptr);
    m_treeDir.SetItemData(item, static_cast<DWORD_PTR>(i));
    m_treeDir.SetCheck(item, ref.IsVisible() ? TRUE : FALSE);
    items.push_back(item);
  }
  m_treeDir.SetFocus();
  if (HTREEITEM item = ItemOf(indexToSelect))
    m_treeDir.SelectItem(item);
  MarkActiveItem();
}

// Expects an unmarked item, since it appends the suffix without looking for one. FillTree supplies
// fresh texts; other callers run UnmarkActiveItem first.
void CTraceListDialog::MarkActiveItem()
{
  if (!List().HasVisibleRefs())
    return;
  HTREEITEM item = ItemOf(List().GetActiveIndex());
  if (item == nullptr)
    return;
  m_treeDir.SetItemText(item, m_treeDir.GetItemText(item) + kActiveMark);
  m_treeDir.SetItemState(item, TVIS_BOLD, TVIS_BOLD);
}

// Finds the item through the list's active index, so it must run before that index changes;
// afterwards the old item would keep its mark.
void CTraceListDialog::UnmarkActiveItem()
{
  HTREEITEM item = ItemOf(List().GetActiveIndex());
  if (item == nullptr)
    return;
  const CString text = m_treeDir.GetItemText(item);
  // Text without the suffix is left alone, so a call on an unmarked item does not shorten the
  // trace's name.
  if (text.GetLength() < kActiveMarkLength || text.Right(kActiveMarkLength) != CString(kActiveMark))
    return;
  m_treeDir.SetItemState(item, 0, TVIS_BOLD);
  m_treeDir.SetItemText(item, text.Left(text.GetLength() - kActiveMarkLength));
}

void CTraceListDialog::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
  // Posting lets the tree finish its own operation first. The handler then reads the selection as
  // it stands at that time, not as it was when the notice was sent.
  PostMessage(kShowSelectedMessage, 0, 0);
  *result = 0;
}

LRESULT CTraceListDialog::OnShowSelected(WPARAM, LPARAM)
{
  if (GetSelectedIndex() >= 0)
    ShowSelectedTrace();
  return 0;
}

// Moves up one item and wraps from the first to the last. While measuring, the topmost item shown
// is passed over: with items 0 to 2 all in view and 1 selected, Up goes to 2.
void CTraceListDialog::SelectPrevious()
{
  HTREEITEM selected = m_treeDir.GetSelectedItem();
  if (selected == nullptr)
    return;
  const bool measuring = IsMeasurementRunning();
  HTREEITEM top = m_treeDir.GetFirstVisibleItem();
  HTREEITEM previous = m_treeDir.GetPrevSiblingItem(selected);
  if (previous != nullptr && !(measuring && previous == top)) {
    m_treeDir.SelectItem(previous);
    return;
  }
  HTREEITEM last = items.empty() ? nullptr : items.back();
  if (last == nullptr || (measuring && last == top))
    return;
  m_treeDir.SelectItem(last);
}

void CTraceListDialog::SelectNext()
{
  HTREEITEM selected = m_treeDir.GetSelectedItem();
  if (selected == nullptr)
    return;
  if (HTREEITEM next = m_treeDir.GetNextSiblingItem(selected)) {
    m_treeDir.SelectItem(next);
    return;
  }
  // The wrap goes to the topmost item in view, which need not be the first item of a scrolled
  // tree.
  HTREEITEM top = m_treeDir.GetFirstVisibleItem();
  // While measuring, the wrap skips the topmost item shown.
  if (top != nullptr && IsMeasurementRunning())
    if (HTREEITEM after = m_treeDir.GetNextSiblingItem(top))
      top = after;
  if (top != nullptr)
    m_treeDir.SelectItem(top);
}

// Makes the selected trace the active one and moves the mark to it. Does nothing when it is
// already active.
void CTraceListDialog::MakeSelectedActive()
{
  CRefList& list = List();
  const int selected = GetSelectedIndex();
  if (list.GetRefCount() == 0 || selected < 0 || selected == list.GetActiveIndex())
    return;
  m_treeDir.SendMessage(WM_SETREDRAW, FALSE, 0);
  RedrawGuard redraw(m_treeDir);
  UnmarkActiveItem();
  const int oldActive = list.GetActiveIndex();
  // Both visibilities are read before SetActiveRef, which can change them. If they differed, the
  // set of plotted traces is reported as modified.
  const bool oldVisible = list.GetRef(oldActive).IsVisible();
  const bool newVisible = list.GetRef(selected).IsVisible();
  list.SetActiveRef(selected);
  UpdateCaption();
  MarkActiveItem();
  m_treeDir.SetCheck(ItemOf(selected), TRUE);
  // Showing the new one may have hidden the lowest visible trace.
  for (int i = 0; i < list.GetRefCount(); ++i)
    m_treeDir.SetCheck(ItemOf(i), list.GetRef(i).IsVisible() ? TRUE : FALSE);
  const bool wasModified = results.tracesModified;
  results.activeChanged = true;
  results.tracesModified = wasModified || oldVisible != newVisible;
}

// The limits on visible traces are checked here only; ToggleSelectedVisibility does not test them,
// so other callers would have to.
BOOL CTraceListDialog::OnSpaceKey()
{
  const int selected = GetSelectedIndex();
  if (selected < 0)
    return TRUE;
  int visible = 0;
  for (int i = 0; i < List().GetRefCount(); ++i)
    visible += List().GetRef(i).IsVisible() ? 1 : 0;
  const bool checked = List().GetRef(selected).IsVisible();
  // At least one trace stays in the plot, at most four are shown.
  if ((checked && visible < 2) || (!checked && visible >= 4))
    return TRUE;
  results.tracesModified = true;
  ToggleSelectedVisibility();
  return TRUE;
}

void CTraceListDialog::ToggleSelectedVisibility()
{
  if (IsMeasurementRunning())
    return;
  const int selected = GetSelectedIndex();
  if (selected < 0)
    return;
  m_treeDir.SendMessage(WM_SETREDRAW, FALSE, 0);
  RedrawGuard redraw(m_treeDir);
  CRefList& list = List();
  HTREEITEM item = ItemOf(selected);
  // The new state comes from the list, not from the check box, so a box out of step cannot reverse
  // the action.
  const bool show = !list.GetRef(selected).IsVisible();
  m_treeDir.SetCheck(item, show ? TRUE : FALSE);
  m_treeDir.SetItemState(item, 0, TVIS_BOLD);
  // SetRefVisible can move the active index, for instance when the active trace is hidden, so the
  // mark is removed before it and set again after it.
  UnmarkActiveItem();
  const int activeBefore = list.GetActiveIndex();
  list.SetRefVisible(selected, show);
  FATAL_ASSERT_TEXT(ItemOf(list.GetActiveIndex()), "newActiveItem");
  MarkActiveItem();
  if (list.GetActiveIndex() != activeBefore)
    results.activeChanged = true;
}

void CTraceListDialog::ShowSelectedTrace()
{
  const int selected = GetSelectedIndex();
  if (selected < 0)
    return;
  CRef& ref = List().GetRef(selected);
  m_PrevDlg->DrawTrace(&ref, nullptr, nullptr);
  FATAL_ASSERT_TEXT(lenUnit != nullptr, "LenUnit");
  // LenUnit and the member lenUnit are two different pointers whose names differ only in case. The
  // point spacing prefers the first and falls back to the member.
  TLenUnit& pointUnit = LenUnit != nullptr ? *LenUnit : *lenUnit;
  SetDlgItemText(IDC_TL_INFO, TraceSummaryText(*ref.Data, *lenUnit, pointUnit));
}

// For callers that have made sure a trace is selected; otherwise the assertions fire. The
// reference points into the list entry and must not be used after that entry is deleted.
TSorData& CTraceListDialog::GetSelectedSorData() const
{
  const int index = GetSelectedIndex();
  FATAL_ASSERT_TEXT(index >= 0 && List().GetRefCount() > index, "refsList.GetRefCount() > ind");
  TSorData* data = List().GetRef(index).Data.get();
  FATAL_ASSERT_TEXT(data, "data");
  return *data;
}

// Runs the engine's analysis on the selected trace with the thresholds stored in that trace. The
// caller must make sure that no measurement is running.
void CTraceListDialog::ApplyAnalysis()
{
  FATAL_ASSERT_TEXT(!IsMeasurementRunning(), "!IsMeasurementRunning()");
  TSorData& data = GetSelectedSorData();
  // Without the engine's service nothing is analysed, and nothing is said to
  // have been.
  if (ModuleDll == nullptr || ModuleDll->ServiceFunction == nullptr)
    return;
  {
    // The live-fibre detector polls the engine from its own thread.
    CInstrumentAccess access;
    if (!access.IsLocked()) {
      LogMessage("The instrument is busy: the trace was not analysed", "");
      return;
    }
    ProcessingDialogHolder progress;
    CreateEmptyProcessingDialog(progress, this);
    results.analysisRerun = true;
    TTH thresholds("ThresH.ini");
    // Stored values are in thousandths: LT 200 becomes 0.2. RT also changes sign, so 40000 becomes
    // -40.0.
    thresholds.THLoss = data.FixedParameters->LT * 0.001;
    thresholds.THRef = -(data.FixedParameters->RT * 0.001);
    thresholds.THEnd = data.FixedParameters->ET * 0.001;
    thresholds.dBkm = data.ZRVParameters->CT * 0.001;
    TAutoData request;
    request.trace = &data;
    request.thresholds = &thresholds;
    // The service takes the address of a pointer to the request. The request and thresholds are
    // locals, so they last only until this block ends.
    TAutoData* argument = &request;
    int32_t code = 0;
    ModuleDll->ServiceFunction(kServiceAnalyse, &code, &argument);
    CloseProcessingDialog(std::move(progress));
  }
  GetTraceEditPrompts().showMessage(LoadResourceString(IDS_TL_ANALYSIS_DONE), CString(u"!"));
}

// Replaces the previous template with a copy of the selected trace, so the template remains when
// that trace is deleted.
void CTraceListDialog::CreateTemplate()
{
  TSorData& data = GetSelectedSorData();
  TraceTemplate().reset();
  auto copy = std::make_unique<TSorData>();
  copy->Assign(&data);
  TraceTemplate() = std::move(copy);
  GetTraceEditPrompts().showMessage(LoadResourceString(IDS_TL_TEMPLATE_CREATED), CString(u"!"));
}

void CTraceListDialog::ApplyTemplate()
{
  TSorData* traceTemplate = TraceTemplate().get();
  if (traceTemplate == nullptr)
    return;
  TSorData& data = GetSelectedSorData();
  results.templateApplied = true;
  // Events are passed on only when both sides have them and the trace is not the template object
  // itself.
  if (data.KeyEvents && traceTemplate->KeyEvents && &data != traceTemplate)
    CopyEvents(data, *traceTemplate);
  GetTraceEditPrompts().showMessage(LoadResourceString(IDS_TL_TEMPLATE_APPLIED), CString(u"!"));
}

void CTraceListDialog::ChangeBC()
{
  if (ChangeBackscatterCoefficient(GetSelectedSorData()).changed)
    results.tracesModified = true;
}

void CTraceListDialog::ChangeRI()
{
  if (ChangeRefractiveIndex(GetSelectedSorData()).changed)
    results.tracesModified = true;
}

void CTraceListDialog::DeleteSelectedTrace()
{
  if (IsMeasurementRunning())
    return;
  const int selected = GetSelectedIndex();
  if (selected < 0)
    return;
  m_treeDir.SendMessage(WM_SETREDRAW, FALSE, 0);
  RedrawGuard redraw(m_treeDir);
  CRefList& list = List();
  // This refers to the entry's own string, so it is read before DeleteRef removes the entry.
  const CString& file = list.GetRef(selected).fileName;
  const CFileSystem& storage = GetAppFileSystem();
  // A trace counts as saved when its file name contains the flash or the removable folder path;
  // others are deleted only after a yes.
  const bool saved = file.Find(storage.GetFlashFolderPath()) >= 0 || file.Find(storage.GetRemovableFolderPath()) >= 0;
  if (!saved && !GetTraceEditPrompts().askYesNo(IDS_TL_DELETE_UNSAVED))
    return;
  // Must be read before DeleteRef, after which the active index may belong to another trace.
  const bool wasActive = selected == list.GetActiveIndex();
  indexToSelect = selected;
  list.DeleteRef(selected);
  // With no trace left, ShowSelectedTrace returns early, so the preview and summary are cleared
  // here.
  if (list.GetRefCount() == 0) {
    m_PrevDlg->PrepareCanvas();
    m_PrevDlg->Invalidate(FALSE);
    SetDlgItemText(IDC_TL_INFO, u"");
  }
  // The next trace moves into the deleted position and is selected. Deleting index 2 of three
  // selects 1; deleting the only trace gives -1, which selects nothing.
  if (indexToSelect >= list.GetRefCount())
    indexToSelect = list.GetRefCount() - 1;
  FillTree();
  UpdateMenuKeys();
  UpdateCaption();
  results.tracesModified = true;
  results.traceDeleted = true;
  if (wasActive)
    results.activeChanged = true;
}

void CTraceListDialog::ShowTraceInformation()
{
  const int selected = GetSelectedIndex();
  if (selected < 0)
    return;
  CRefList& list = List();
  CRef& first = list.GetRef(selected);
  // The selected trace comes first, followed by the others with its groupId in list order. The
  // pointers are borrowed from the list.
  std::vector<TSorData*> traces{first.Data.get()};
  for (int i = 0; i < list.GetRefCount(); ++i)
    if (i != selected && list.GetRef(i).groupId == first.groupId)
      traces.push_back(list.GetRef(i).Data.get());
  CTraceInfoDialog dialog(this, Document(), IsMeasurementRunning(), traces);
  dialog.DoModal();
  if (dialog.AnalysisParamsChanged() && GetTraceEditPrompts().askYesNo(IDS_TL_ANALYSE_NOW))
    ApplyAnalysis();
  if (dialog.MeasParamsChanged())
    results.tracesModified = true;
  // The dialog or a new analysis may have altered the data, so preview and summary are drawn
  // afresh.
  ShowSelectedTrace();
  m_PrevDlg->Invalidate(FALSE);
  m_treeDir.SetFocus();
}

void CTraceListDialog::RunSubmenu(CMenuKey* anchor, UINT virtualKey, const std::vector<UINT>& commands)
{
  CSubmenuDialog menu(anchor, virtualKey);
  for (UINT id : commands)
    menu.AddMenuKey(CreateStandardMenuKey(id, id), true);
  menu.SetInitialKey(0);
  if (menu.DoModal() != IDOK || !menu.IsAccepted())
    return;
  RunCommand(menu.GetChosenCommandId());
}

void CTraceListDialog::RunCommand(UINT command)
{
  // Checked again although the key handlers did so, because a measurement may have started while
  // the submenu was open.
  if (IsMeasurementRunning() || GetSelectedIndex() < 0)
    return;
  switch (command) {
  case ID_TL_CREATE_TEMPLATE:
    CreateTemplate();
    break;
  case ID_TL_APPLY_TEMPLATE:
    ApplyTemplate();
    break;
  case ID_TL_APPLY_ANALYSIS:
    ApplyAnalysis();
    break;
  case ID_TL_CHANGE_BC:
    ChangeBC();
    break;
  case ID_TL_CHANGE_RI:
    ChangeRI();
    break;
  default:
    break;
  }
  // Runs after every command, since each can change the trace or its summary values.
  ShowSelectedTrace();
}

void CTraceListDialog::OnAnalysisKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (IsMeasurementRunning() || List().GetRefCount() == 0)
    return;
  RunSubmenu(analysisKey, VK_F1, {ID_TL_CREATE_TEMPLATE, ID_TL_APPLY_TEMPLATE, ID_TL_APPLY_ANALYSIS});
}

// Like the analysis key, does nothing while measuring or with an empty list.
void CTraceListDialog::OnChangeBcRiKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (IsMeasurementRunning() || List().GetRefCount() == 0)
    return;
  RunSubmenu(changeKey, VK_F2, {ID_TL_CHANGE_BC, ID_TL_CHANGE_RI});
}

void CTraceListDialog::OnDeleteKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  DeleteSelectedTrace();
}

void CTraceListDialog::OnInformationKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (List().GetRefCount() > 0)
    ShowTraceInformation();
}

BOOL CTraceListDialog::OnArrowKey(ArrowDirection direction)
{
  switch (direction) {
  case ArrowUp:
    SelectPrevious();
    break;
  case ArrowDown:
    SelectNext();
    break;
  case ArrowRight:
    MakeSelectedActive();
    break;
  case ArrowLeft:
    m_treeDir.StepScrollLeft();
    break;
  }
  return TRUE;
}

BOOL CTraceListDialog::OnEnterKey()
{
  // Enter and Escape differ only in the code returned. Changes were applied to the list as they
  // were made, and Escape does not undo them.
  EndDialog(IDOK);
  return TRUE;
}

BOOL CTraceListDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

void CTraceListDialog::HandleTreeTap(const MSG& msg, bool doubleTap)
{
  m_treeDir.SetFocus();
  // The casts to short keep the sign: 0xFFFF becomes -1 rather than 65535.
  const CPoint point(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
  HTREEITEM item = m_treeDir.HitTest(point);
  if (item == nullptr)
    return;
  // Selection comes first, because both MakeSelectedActive and OnSpaceKey act on the selected
  // trace.
  m_treeDir.SelectItem(item);
  if (doubleTap) {
    MakeSelectedActive();
    return;
  }
  UINT flags = 0;
  // A single tap toggles visibility only when it lands on the check box; elsewhere on the item it
  // just selects.
  m_treeDir.HitTest(point, &flags);
  if ((flags & TVHT_ONITEMSTATEICON) != 0)
    OnSpaceKey();
}

BOOL CTraceListDialog::PreTranslateMessage(MSG* pMsg)
{
  // Taps on the tree are handled here and swallowed. If the control saw them, it could switch a
  // check box by itself, past the limits in OnSpaceKey and without changing the list.
  if (m_treeDir.m_hWnd != nullptr && pMsg->hwnd == m_treeDir.m_hWnd &&
      (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONDBLCLK)) {
    HandleTreeTap(*pMsg, pMsg->message == WM_LBUTTONDBLCLK);
    return TRUE;
  }
  return CReflectDialog::PreTranslateMessage(pMsg);
}
