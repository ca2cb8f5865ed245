/*
 * Shows the device settings as a list of icons and runs the chosen one, either as a separate
 * control panel program or as a dialog of this program. Enter, Space and a double click all pass
 * through RunSelectedEntry to RunEntry, which looks the row up in kEntries. The same index serves
 * as table row, list item and image number, so these must stay in step. Closing the dialog flushes
 * the registry.
 */
#include "appcore/DeviceOptionsDialog.h"

#include <windows.h>

#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/LanguageSelect.h"
#include "appcore/ReflectApplication.h"
#include "appcore/TraceViewParametersDialog.h"
#include "appcore/UnitsOfMeasurementConfigDialog.h"
#include "devui/BrantelLayouter.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "win/registry.h"

namespace {
constexpr const char* kAssertSource = "DeviceOptionsDialog";

// One entry of the screen. Its position in kEntries has to match the Entry constants of the dialog
// class, since RunEntry compares the row index with them.
struct EntryRow {
  UINT icon;
  const char* iconName;
  UINT text;
  // Below the module folder; null for this program's own dialogs.
  const char16_t* program;
};

// The screen shows its entries four a row.
constexpr int kEntriesPerRow = 4;

const EntryRow kEntries[] = {
    {IDI_KEYBOARD, "IDI_KEYBOARD", IDS_KEYBOARD_SETTINGS, u"..\\ControlPanel\\panel_keys.exe"},
    {IDI_DISPLAY, "IDI_DISPLAY", IDS_DISPLAY_SETTINGS, u"..\\ControlPanel\\panel_display.exe"},
    {IDI_DATE_TIME, "IDI_DATE_TIME", IDS_DATE_TIME_SETTINGS, u"..\\ControlPanel\\panel_clock.exe"},
    {IDI_LANGUAGE, "IDI_LANGUAGE", IDS_LANGUAGE_SETTINGS, nullptr},
    {IDI_UNITS_OF_MEASUREMENT, "IDI_UNITS_OF_MEASUREMENT", IDS_UNITS_SETTINGS, nullptr},
    {IDI_TRACE_VIEW_PARAMETERS, "IDI_TRACE_VIEW_PARAMETERS", IDS_TRACE_VIEW_SETTINGS, nullptr},
    {IDI_BLUETOOTH, "IDI_BLUETOOTH", IDS_BLUETOOTH_SETTINGS, u"..\\ControlPanel\\btpairing.exe"},
    {IDI_STYLUS, "IDI_STYLUS", IDS_STYLUS_SETTINGS, u"..\\ControlPanel\\panel_pen.exe"},
};
// The stylus entry's index doubles as the count of entries before it. This works because it is the
// last row: index 7 leaves the seven rows 0 to 6.
constexpr int kEntriesWithoutStylus = CDeviceOptionsDialog::EntryStylus;
}  // namespace

const HKEY kFlushedRegistryRoots[4] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};

IMPLEMENT_DYNAMIC(CDeviceOptionsDialog, CLayoutableDialog)

BEGIN_MESSAGE_MAP(CDeviceOptionsDialog, CLayoutableDialog)
ON_NOTIFY(NM_DBLCLK, IDC_DEVICE_OPTIONS_LIST, &CDeviceOptionsDialog::OnListDoubleClick)
ON_STN_CLICKED(IDC_DEVICE_OPTIONS_EXIT, &CDeviceOptionsDialog::OnExitControl)
END_MESSAGE_MAP()

CDeviceOptionsDialog::CDeviceOptionsDialog(CWnd* parent)
    : CLayoutableDialog(IDD, parent),
      folders(GetStartedProgramFolders()),
      applyLanguage([](const LanguageSettings& settings) { GetReflectApp().SetLanguage(settings); })
{}

CDeviceOptionsDialog::~CDeviceOptionsDialog() = default;

void CDeviceOptionsDialog::DoDataExchange(CDataExchange* pDX)
{
  CLayoutableDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEVICE_OPTIONS_LIST, list);
  DDX_Control(pDX, IDC_DEVICE_OPTIONS_EXIT, exitButton);
}

BOOL CDeviceOptionsDialog::OnInitDialog()
{
  CLayoutableDialog::OnInitDialog();
  // The controls use the font without owning it, so it is kept beyond this method.
  FATAL_ASSERT(CreateCommonFont(font, 14, 400));
  ApplyFontToChildren(this, &font);
  SetWindowText(LoadResourceString(IDS_DEVICE_OPTIONS_CAPTION));
  SetDlgItemText(IDC_DEVICE_OPTIONS_HINT, LoadResourceString(IDS_DEVICE_OPTIONS_HINT));

  const bool touch = GetAppConfiguration().IsTouchPresent();
  const int count = touch ? static_cast<int>(std::size(kEntries)) : kEntriesWithoutStylus;
  // Starts with room for 6 images and grows by 8 when needed, so the full table of eight fits too.
  imageList.Create(32, 32, ILC_COLOR32 | ILC_MASK, 6, 8);
  for (int i = 0; i < count; ++i) {
    const HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kEntries[i].icon));
    // Names the icon in the assertion text, so a failure tells which resource could not be loaded
    // or added.
    const std::string expression = std::string("m_ImageList.Add(theApp->LoadIcon(") + kEntries[i].iconName + ")) != -1";
    if (icon == nullptr || imageList.Add(icon) == -1)
      ReportFatalAssertion(expression.c_str(), kAssertSource, __LINE__);
  }
  list.SetImageList(&imageList, LVSIL_NORMAL);
  // The last argument picks image i, which is right because the images were added in table order.
  for (int i = 0; i < count; ++i)
    list.InsertItem(i, LoadResourceString(kEntries[i].text), i);
  list.SetFocus();
  // Each pass clears the selected item it finds, so the search from the start finally returns -1
  // and the loop ends. The first entry is then the only one selected.
  for (int item = list.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = list.GetNextItem(-1, LVNI_SELECTED))
    list.SetItemState(item, 0, LVIS_SELECTED);
  if (list.GetItemCount() > 0)
    list.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);

  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  layouter.FitToScreen();
  // Four entries a row share the fitted list's width: the list view's own
  // cell is narrower and cut the longest word of a label.
  CRect listArea;
  // Has to follow FitToScreen, which settles the width. A list 480 pixels wide gives each of the
  // four entries 120.
  list.GetClientRect(&listArea);
  list.SetIconSpacing(listArea.Width() / kEntriesPerRow, 0);
  exitButton.ModifyStyle(0, SS_BITMAP | SS_NOTIFY | SS_CENTERIMAGE);
  exitButton.SetBitmapId(IDB_CLOSE_CROSS);
  // The cross is there to be tapped; without a touch screen it is hidden.
  if (!touch)
    exitButton.ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CDeviceOptionsDialog::OnEnterKey() { return RunSelectedEntry(); }

BOOL CDeviceOptionsDialog::OnSpaceKey() { return RunSelectedEntry(); }

void CDeviceOptionsDialog::OnListDoubleClick(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunSelectedEntry();
}

// FALSE tells the key handlers that nothing was selected and nothing was run.
BOOL CDeviceOptionsDialog::RunSelectedEntry()
{
  const int selected = list.GetNextItem(-1, LVNI_SELECTED);
  if (selected < 0)
    return FALSE;
  RunEntry(selected);
  return TRUE;
}

void CDeviceOptionsDialog::ShowHint(bool show)
{
  if (CWnd* hint = GetDlgItem(IDC_DEVICE_OPTIONS_HINT))
    hint->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // Paints at once, because the program or dialog started next may keep this window from
  // repainting for a while.
  if (!show)
    UpdateWindow();
}

void CDeviceOptionsDialog::RunEntry(int index)
{
  // Checks against the whole table, not against the number of entries on the screen.
  if (index < 0 || index >= static_cast<int>(std::size(kEntries)))
    return;
  ShowHint(false);
  const EntryRow& entry = kEntries[index];
  if (entry.program != nullptr) {
    const bool started = RunControlPanelProgram(folders, CString(entry.program));
    // Only Bluetooth has a second way, the system's own panel; for the other programs a failed
    // start is not handled further here.
    if (!started && index == EntryBluetooth)
      OpenSystemBluetoothPanel();
  } else {
    // The last branch takes every remaining row without a program, so a further dialog of this
    // kind needs a branch of its own before it.
    if (index == EntryLanguage)
      RunLanguageDialog();
    else if (index == EntryUnits)
      RunUnitsDialog();
    else
      RunTraceViewParametersDialog();
    // Gives the keyboard back to the list after a dialog, so Enter and Space work on the entries
    // again.
    list.SetFocus();
  }
  ShowHint(true);
}

void CDeviceOptionsDialog::RunLanguageDialog()
{
  CLanguageSelect select(this);
  // A list set from outside replaces the one the dialog would use, and librariesGiven marks it as
  // such.
  if (languageLibraries) {
    select.libraries = *languageLibraries;
    select.librariesGiven = true;
  }
  if (select.DoModal() != IDOK)
    return;
  LanguageSettings settings;
  settings.languageDll = select.GetLibrary();
  settings.reportLanguage = ReportLanguageOfLibrary(settings.languageDll);
  // The next start needs a report language for its report font.
  if (settings.reportLanguage.IsEmpty()) {
    // Leaves before applyLanguage, so the language in use stays as it was.
    ShowMessageById(IDS_LANGUAGE_WITHOUT_CODE, this);
    return;
  }
  applyLanguage(settings);
  ShowMessageById(IDS_LANGUAGE_RESTART, this);
}

void CDeviceOptionsDialog::RunUnitsDialog()
{
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  CUnitsOfMeasurementConfigDialog units(static_cast<int>(config.GetUIDistanceUnit()), this);
  if (units.DoModal() != IDOK)
    return;
  // Stored only after OK; the message that follows tells the user about the restart.
  config.SetUIDistanceUnit(static_cast<uint32_t>(units.GetUnitCode()));
  ShowMessageById(IDS_UNITS_RESTART, this);
}

void CDeviceOptionsDialog::RunTraceViewParametersDialog()
{
  CTraceViewParametersDialog parameters(this, GetAppConfiguration());
  parameters.DoModal();
}

void CDeviceOptionsDialog::OnExitControl() { OnCancel(); }

void CDeviceOptionsDialog::OnCancel()
{
  // Also reached from the exit cross. The flush comes before EndDialog, so the changed settings
  // are handed over for writing before the dialog goes away.
  for (HKEY root : kFlushedRegistryRoots)
    registryFlush(root);
  EndDialog(IDCANCEL);
}
