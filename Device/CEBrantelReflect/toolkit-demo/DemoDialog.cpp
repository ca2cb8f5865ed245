/*
 * Runs the demo's main dialog, where a counter, a lock and an edit field exercise the soft keys
 * and buttons, and a Tab menu opens the toolkit's other boxes. The plus and minus buttons and
 * their soft keys all end in ChangeCount, while the lock key swaps keys and disables the counting
 * controls through SetLocked. OnTabKey runs the menu and hands the chosen id to OpenBox, which
 * shows what a box gave back through ShowResult. The waiting box is the exception to this modal
 * flow: it is left open and OnTimer closes it later.
 */
#include "DemoDialog.h"

#include "ColorDemoDialog.h"
#include "DemoFileDialog.h"
#include "DemoTraceFiles.h"
#include "FocusDemoDialog.h"
#include "PlotDemoDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/FileFolderNameDialog.h"
#include "appcore/FileNameFromTemplate.h"
#include "devui/AppConfig.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/ChangeValueDialog.h"
#include "devui/FileNameTemplate.h"
#include "devui/FileSystem.h"
#include "devui/NumKeypad.h"
#include "devui/StringUtils.h"

#include "ValueDialog.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"
#include "resource.h"
#include "sor/TLenUnit.h"

namespace {

// The demo's long job: the waiting box stays while it runs.
constexpr UINT_PTR kWorkTimer = 31;

// Reads an optional minus sign and then digits up to the first other character: "-12 dB" gives
// -12, while empty text or a lone "-" gives 0.
int ParseInt(const CString& text)
{
  int value = 0;
  int sign = 1;
  int i = 0;
  if (i < text.GetLength() && text[i] == u'-') {
    sign = -1;
    ++i;
  }
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + (text[i] - u'0');
  return sign * value;
}

// Takes the text from the program's own module, since the resource handle is set to the language
// library at program start. An id that cannot be loaded gives an empty string.
CString ProgramString(UINT id)
{
  CString text;
  text.LoadString(AfxGetInstanceHandle(), id);
  return text;
}

}  // namespace

// Takes the field's text as a number, lets CValueDialog edit it and writes the result back.
// Leaving the dialog by anything but IDOK keeps the old text, even where ParseInt would have read
// it differently.
void CDemoValueEdit::RequestInput()
{
  CString text;
  GetWindowText(text);
  CValueDialog dialog(ParseInt(text), GetParent());
  if (dialog.DoModal() != IDOK)
    return;
  text.Format(u"%d", dialog.GetValue());
  SetWindowText(text);
}

// The two buttons arrive as clicks, the soft keys as reflected notifications. Lock and unlock need
// only one entry because both keys carry ID_KEY_LOCK.
BEGIN_MESSAGE_MAP(CDemoDialog, CBaseDialog)
ON_BN_CLICKED(IDC_MINUS, &CDemoDialog::OnMinus)
ON_BN_CLICKED(IDC_PLUS, &CDemoDialog::OnPlus)
ON_NOTIFY_REFLECT(ID_KEY_MINUS, &CDemoDialog::OnKeyMinus)
ON_NOTIFY_REFLECT(ID_KEY_PLUS, &CDemoDialog::OnKeyPlus)
ON_NOTIFY_REFLECT(ID_KEY_LOCK, &CDemoDialog::OnKeyLock)
ON_NOTIFY_REFLECT(ID_KEY_EXIT, &CDemoDialog::OnKeyExit)
ON_WM_TIMER()
END_MESSAGE_MAP()

CDemoDialog::CDemoDialog(CCEMorvikReflectDoc& document) : CBaseDialog(IDD_TOOLKIT_DEMO, nullptr), document_(document)
{
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDD_TOOLKIT_DEMO)), nullptr);
}

// DDX_Control attaches the members to their windows when the base OnInitDialog runs the first data
// exchange, so valueEdit_, minus_ and plus_ have no window before that.
void CDemoDialog::DoDataExchange(CDataExchange* pDX)
{
  CBaseDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VALUE_EDIT, valueEdit_);
  DDX_Control(pDX, IDC_MINUS, minus_);
  DDX_Control(pDX, IDC_PLUS, plus_);
}

BOOL CDemoDialog::OnInitDialog()
{
  // Must come first: the calls below use valueEdit_, which gets its window during this call.
  CBaseDialog::OnInitDialog();
  GetLayouter().FitToScreen();
  valueEdit_.SetWindowText(u"10");
  valueEdit_.SetFocus();
  return FALSE;
}

MenuKeys CDemoDialog::CreateMenuKeys()
{
  minusKey_ = AddTextMenuKey(ID_KEY_MINUS, ProgramString(IDS_KEY_MINUS));
  plusKey_ = AddTextMenuKey(ID_KEY_PLUS, ProgramString(IDS_KEY_PLUS));
  lockKey_ = AddTextMenuKey(ID_KEY_LOCK, ProgramString(IDS_KEY_LOCK));
  // Created together with the others but left out of the returned row; SetLocked puts it in the
  // lock key's place. It shares the lock key's id, so either key reaches OnKeyLock.
  unlockKey_ = AddTextMenuKey(ID_KEY_LOCK, ProgramString(IDS_KEY_UNLOCK));
  exitKey_ = AddTextMenuKey(ID_KEY_EXIT, ProgramString(IDS_KEY_EXIT));
  return {minusKey_, plusKey_, lockKey_, exitKey_};
}

void CDemoDialog::UpdateCaption() { SetBatteryBarFileName(ProgramString(IDS_FILE_NAME)); }

// The count has no lower or upper limit here: one minus from the initial 0 shows -1.
void CDemoDialog::ChangeCount(int delta)
{
  count_ += delta;
  CString text;
  text.Format(u"%d", count_);
  SetDlgItemText(IDC_COUNT, text);
}

void CDemoDialog::OnMinus() { ChangeCount(-1); }

void CDemoDialog::OnPlus() { ChangeCount(+1); }

void CDemoDialog::OnKeyMinus(NMHDR*, LRESULT* result)
{
  ChangeCount(-1);
  *result = 0;
}

void CDemoDialog::OnKeyPlus(NMHDR*, LRESULT* result)
{
  ChangeCount(+1);
  *result = 0;
}

// Brings keys, buttons, hint and separator in line with the new state. It must be called with a
// changed value, as OnKeyLock does by passing !locked_, because ReplaceMenuKey is told that the
// opposite key is on show. The exit key is left alone, so the dialog can still be closed while
// locked.
void CDemoDialog::SetLocked(bool locked)
{
  locked_ = locked;
  // Disabled keys draw their disabled picture and drop their presses.
  minusKey_->EnableWindow(!locked);
  plusKey_->EnableWindow(!locked);
  minus_.EnableWindow(!locked);
  plus_.EnableWindow(!locked);
  // Locking replaces lockKey_ with unlockKey_; unlocking does the reverse.
  ReplaceMenuKey(locked ? lockKey_ : unlockKey_, locked ? unlockKey_ : lockKey_);
  // An empty string takes the hint away again on unlocking.
  GetBatteryBar().SetHint(0, locked ? ProgramString(IDS_HINT_LOCKED) : CString());
  SetBatteryBarSeparator(locked);
}

void CDemoDialog::OnKeyLock(NMHDR*, LRESULT* result)
{
  SetLocked(!locked_);
  *result = 0;
}

void CDemoDialog::OnKeyExit(NMHDR*, LRESULT* result)
{
  EndDialog(IDOK);
  *result = 0;
}

BOOL CDemoDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction == ArrowUp || direction == ArrowLeft)
    PrevDlgCtrl();
  else
    NextDlgCtrl();
  return TRUE;
}

BOOL CDemoDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

BOOL CDemoDialog::OnTabKey()
{
  // Index 3 is the fourth soft key, the one the column opens above.
  CSubmenuDialog column(GetMenuCtrl().GetCurrentKey(3), VK_TAB);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_TRACES, ProgramString(IDS_BOX_TRACES)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_PLOT, ProgramString(IDS_BOX_PLOT)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_FILES, ProgramString(IDS_BOX_FILES)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_NAMING, ProgramString(IDS_BOX_NAMING)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_TEMPLATE, ProgramString(IDS_BOX_TEMPLATE)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_FILE_NAME, ProgramString(IDS_BOX_FILE_NAME)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_KEYBOARD, ProgramString(IDS_BOX_KEYBOARD)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_KEYPAD, ProgramString(IDS_BOX_KEYPAD)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_NUMBER, ProgramString(IDS_BOX_NUMBER)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_COLOURS, ProgramString(IDS_BOX_COLOURS)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_FOCUS, ProgramString(IDS_BOX_FOCUS)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_WAITING, ProgramString(IDS_BOX_WAITING)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_QUESTION, ProgramString(IDS_BOX_QUESTION)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_COUNTDOWN, ProgramString(IDS_BOX_COUNTDOWN)), true);
  column.AddMenuKey(CreateTextMenuKey(ID_BOX_MESSAGE, ProgramString(IDS_BOX_MESSAGE)), true);
  // The box is opened only after the column's own modal loop has ended; leaving the column without
  // a choice opens nothing.
  if (column.DoModal() == IDOK)
    OpenBox(column.GetChosenCommandId());
  // Boxes without this dialog as parent leave the focus where they found it.
  SetActiveWindow();
  valueEdit_.SetFocus();
  return TRUE;
}

// What a box gave back: on its own line of the screen, not in the status
// strip's hint, whose few characters end at the clock ("Opened: 01 12:06").
void CDemoDialog::ShowResult(const CString& text) { SetDlgItemText(IDC_DEMO_RESULT, text); }

// Runs the box for one command id. A new box needs its id both here and in OnTabKey's column; an
// id without a case is ignored. The modal cases finish before this method returns, so their
// dialogs can live on the stack.
void CDemoDialog::OpenBox(UINT commandId)
{
  switch (commandId) {
  case ID_BOX_MESSAGE:
    ShowMessageText(ProgramString(IDS_TEXT_SAVED), this);
    break;
  case ID_BOX_COUNTDOWN:
    ShowMessageBoxEx(ProgramString(IDS_TEXT_TEMPLATE), CString(u"!"), 3, nullptr, true);
    break;
  case ID_BOX_QUESTION: {
    const bool yes = AskQuestion(ProgramString(IDS_TEXT_OVERWRITE), CString(), CString(), CString());
    ShowResult(ProgramString(yes ? IDS_HINT_YES : IDS_HINT_NO));
    break;
  }
  case ID_BOX_FOCUS: {
    CFocusDemoDialog focus(this);
    focus.DoModal();
    break;
  }
  case ID_BOX_COLOURS: {
    CColorDemoDialog colours(this);
    colours.DoModal();
    break;
  }
  case ID_BOX_NUMBER: {
    // ChangeValue returns a plain number with no sign of a cancel, so the result line is written
    // in either case.
    const double length = ChangeValue(this, ProgramString(IDS_PROMPT_NUMBER), 5.0, 1, 0, 100);
    ShowResult(FormatString(u"%.1f", length));
    break;
  }
  case ID_BOX_KEYPAD: {
    CNumKeypad keypad(this);
    keypad.Setup(ProgramString(IDS_PROMPT_BC), -81.0, 2, -90.0, -70.0);
    if (keypad.DoModal() == IDOK)
      ShowResult(FormatString(u"%.2f", keypad.GetValue()));
    break;
  }
  case ID_BOX_KEYBOARD: {
    const OptionalString text = ShowVirtualKeyboard(CString(), CString(u"Route 7"), this);
    if (text.present)
      ShowResult(text.value);
    break;
  }
  case ID_BOX_FILE_NAME: {
    // The arguments are examples: no existing text is needed to open this box, and the name is
    // shown only when it was accepted.
    const FileNameParameters parameters(u"\\My Documents\\Data", u"sor", {}, true);
    const FileNameKeyboardResult name = ShowFileNameKeyboard(parameters, CString(), CString(u"trace"), this);
    if (name.accepted)
      ShowResult(name.text);
    break;
  }
  case ID_BOX_TEMPLATE: {
    CFileFolderNameDialog editor(this, document_, &GetAppConfiguration(), false);
    if (editor.DoModal() == IDOK)
      ShowResult(BuildTemplateFileName(GetAppConfiguration(), 1550));
    break;
  }
  case ID_BOX_FILES: {
    CAppConfig store(u"Software\\ZRV");
    // The dialog is given references to roots and store, so both are declared before it and are
    // destroyed after it.
    CFileSystem roots(store);
    // Seeding comes before DoModal so that the files are there when the dialog opens.
    SeedDemoDataFolder(roots.GetDataDirectoryPath());
    CDemoFileDialog files(roots, store);
    files.fileExtensions = {CString(u"sor"), CString(u"sor.pdf")};
    files.DoModal();
    break;
  }
  case ID_BOX_TRACES: {
    CAppConfig store(u"Software\\ZRV");
    CFileSystem roots(store);
    SeedDemoTraces(roots.GetDataDirectoryPath());
    // Stored before the dialog is built, so the path to the seeded traces is already in the
    // settings it receives.
    store.SetString(u"LastSavedPath", roots.GetDataDirectoryPath() + u"\\traces");
    // The document outlives the dialog: what was opened can be saved later.
    static CDemoTraceDocument document;
    TLenUnit lengthUnit;
    CBrantelFileSystemDialog traces(document, roots, store, lengthUnit, std::make_unique<CDemoTracePreview>(), nullptr,
                                    {});
    // This template belongs to the toolkit's resources and is loaded through the resource handle,
    // unlike the demo's own templates.
    traces.InitModalIndirect(AfxLoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_FILE_SYSTEM)), nullptr);
    traces.DoModal();
    ShowResult(document.lastAction);
    break;
  }
  case ID_BOX_PLOT: {
    CAppConfig store(u"Software\\ZRV");
    CPlotDemoDialog plot(this, store);
    plot.DoModal();
    break;
  }
  case ID_BOX_NAMING:
    RunTemplateSettings(this, document_);
    ShowResult(BuildTemplateFileName(GetAppConfiguration(), 1550));
    break;
  case ID_BOX_WAITING:
    CreateProcessingDialog(waiting_, ProgramString(IDS_TEXT_WORKING), true, this);
    // DoModal is not used here: the method returns with the box still up, and OnTimer closes it
    // after about two seconds. Setting the timer again under the same id restarts the wait.
    SetTimer(kWorkTimer, 2000, nullptr);
    break;
  default:
    break;
  }
}

void CDemoDialog::OnTimer(UINT_PTR timerId)
{
  // Other ids go to the base class, which may run timers of its own on this window.
  if (timerId != kWorkTimer) {
    CBaseDialog::OnTimer(timerId);
    return;
  }
  // A Windows timer repeats until it is killed; this makes it fire for one job only.
  KillTimer(kWorkTimer);
  if (waiting_)
    CloseProcessingDialog(std::move(waiting_));
}
