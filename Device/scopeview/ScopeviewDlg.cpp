/*
 * Drives the inspection screen: a live camera view and a result table that take turns, a menu bar
 * that hides itself, and the keys that start, stop, store and configure. All of it works on one
 * document, which the streaming thread uses too, so the stream is stopped and joined before the
 * file manager opens or the dialog goes. A second thread watches the scope's button and only posts
 * messages, which leaves the handling to the dialog's thread. Two tick counts keep starts and
 * stops a minimum time apart.
 */
#include "ScopeviewDlg.h"

#include "BitmapDocument.h"
#include "BitmapFileSystemDialog.h"
#include "CameraStreaming.h"
#include "CaptureFiles.h"
#include "ScopeviewResources.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"
#include "devui/WindowsPathUtils.h"
#include "win/handle.h"
#include "win/sync.h"
#include "win/timeapi.h"
#include "win/user.h"

namespace {

// Atomic because the dialog's thread sets and clears it while the watcher reads it.
std::atomic<HANDLE> g_scopeButtonEvent{nullptr};

constexpr uint64_t kStartAfterStopMs = 3000;
constexpr uint64_t kStopAfterStartMs = 4000;

// The watcher: presses of the scope's button become messages to the dialog,
// so they are handled on its thread, between its other handlers.
void ScopeButtonWatcher(HWND dialog, HANDLE stop)
{
  // Pauses are waits on the stop event instead of sleeps, so StopWatcher need not sit out the
  // interval. The button is looked at about every 500 ms, and several presses within one interval
  // become a single message.
  for (;;) {
    HANDLE event = g_scopeButtonEvent;
    if (!event) {
      if (WaitForSingleObject(stop, 1000) == WAIT_OBJECT_0)
        return;
      continue;
    }
    if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
      // The event is created as manual-reset, so without this each further pass would report the
      // same press again.
      EventModify(event, EVENT_RESET);
      ::PostMessageW(dialog, WM_SCOPE_BUTTON_PRESSED, 0, 0);
    }
    if (WaitForSingleObject(stop, 500) == WAIT_OBJECT_0)
      return;
  }
}

}  // namespace

HANDLE ScopeButtonEvent() { return g_scopeButtonEvent; }

BEGIN_MESSAGE_MAP(CScopeviewDlg, CBaseDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_SCOPE_BUTTON_PRESSED, &CScopeviewDlg::OnScopeButtonMessage)
ON_NOTIFY_REFLECT(IDB_SCOPE_START, &CScopeviewDlg::OnStartKey)
ON_NOTIFY_REFLECT(IDB_SCOPE_STOP, &CScopeviewDlg::OnStopKey)
ON_NOTIFY_REFLECT(IDB_SCOPE_FILES, &CScopeviewDlg::OnFilesKey)
ON_NOTIFY_REFLECT(IDB_SCOPE_VIEW, &CScopeviewDlg::OnViewKey)
ON_NOTIFY_REFLECT(IDB_SCOPE_SETTINGS, &CScopeviewDlg::OnSettingsKey)
END_MESSAGE_MAP()

CScopeviewDlg::CScopeviewDlg(CBitmapDocument& document, CAppConfig& config)
    : CBaseDialog(IDD_SCOPEVIEW, nullptr),
      startTick_(GetTickCount64()),
      stopTick_(GetTickCount64()),
      liveView_(document),
      resultTable_(document),
      document_(document),
      config_(config)
{
  // The template comes from the current resource handle, which the application has pointed at the
  // language library before it builds this dialog.
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_SCOPEVIEW)), nullptr);
}

CScopeviewDlg::~CScopeviewDlg()
{
  // Repeats the work of OnDestroy for a dialog whose window never got that far; destroying a
  // std::thread that is still joinable would end the program. StopWatcher can run twice because it
  // checks the thread and the handle.
  StopWatcher();
  StopStreaming(document_);
  document_.JoinStreamingThread();
}

void CScopeviewDlg::DoDataExchange(CDataExchange* pDX)
{
  CBaseDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIVE_VIEW, liveView_);
  DDX_Control(pDX, IDC_RESULT_TABLE, resultTable_);
}

MenuKeys CScopeviewDlg::CreateMenuKeys()
{
  startKey_ = AddStandardMenuKey(IDB_SCOPE_START, IDB_SCOPE_START);
  stopKey_ = AddStandardMenuKey(IDB_SCOPE_STOP, IDB_SCOPE_STOP);
  filesKey_ = AddStandardMenuKey(IDB_SCOPE_FILES, IDB_SCOPE_FILES);
  viewKey_ = AddStandardMenuKey(IDB_SCOPE_VIEW, IDB_SCOPE_VIEW);
  settingsKey_ = AddStandardMenuKey(IDB_SCOPE_SETTINGS, IDB_SCOPE_SETTINGS);
  // The stop key is left out because it shares a place with the start key; ReplaceMenuKey swaps
  // the two as streaming starts and stops.
  return {startKey_, filesKey_, viewKey_, settingsKey_};
}

BOOL CScopeviewDlg::OnInitDialog()
{
  CBaseDialog::OnInitDialog();
  icon_ = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_SCOPEVIEW));
  if (icon_) {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  resultTable_.ShowWindow(SW_HIDE);
  ShowMenu();
  GetLayouter().FitToScreen();
  // Comes before StartWatcher, so the watcher finds the event on its first pass and does not spend
  // a second waiting for it.
  g_scopeButtonEvent = CreateEventW(nullptr, TRUE, FALSE, u"SCOPE_BUTTON_PRESSED");
  StartWatcher();
  return TRUE;
}

void CScopeviewDlg::StartWatcher()
{
  watcherStop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  watcher_ = std::thread(ScopeButtonWatcher, GetSafeHwnd(), watcherStop_);
}

void CScopeviewDlg::StopWatcher()
{
  if (watcher_.joinable()) {
    SetEvent(watcherStop_);
    watcher_.join();
  }
  if (watcherStop_)
    CloseHandle(watcherStop_);
  watcherStop_ = nullptr;
}

void CScopeviewDlg::OnDestroy()
{
  // Neither thread outlives the dialog: the watcher ends, and the stream
  // is stopped and waited for while its redraws are still served.
  StopWatcher();
  // Closed only after the watcher has been joined, since that thread waits on this handle. The
  // exchange makes later calls of ScopeButtonEvent return null.
  if (HANDLE event = g_scopeButtonEvent.exchange(nullptr))
    CloseHandle(event);
  StopStreaming(document_);
  document_.JoinStreamingThread();
  {
    CSingleLock guard(&document_.lock, TRUE);
    // The document belongs to the application and outlives this dialog, so it must not keep a
    // pointer to the view.
    document_.view = nullptr;
  }
  CBaseDialog::OnDestroy();
}

// IsWindowVisible is also false while a parent window is hidden, so this needs the dialog itself
// to be on screen.
bool CScopeviewDlg::IsLiveImageShown() const { return liveView_.GetSafeHwnd() && liveView_.IsWindowVisible(); }

CString CScopeviewDlg::DataFolder() const
{
  CFileSystem fileSystem(config_);
  const CString folder = fileSystem.GetDataDirectoryPath();
  CWindowsPathUtils::CreateDirectoryRecursively(folder);
  return folder;
}

void CScopeviewDlg::ShowFailure(const std::exception& error)
{
  LogMessage("Analyser failure", error.what());
  // Each byte is widened to one UTF-16 unit, which is right only for plain ASCII messages.
  const std::string text = error.what();
  ShowMessageBoxEx(CString(std::u16string(text.begin(), text.end()).c_str()), u"Error", 0, this, true);
}

void CScopeviewDlg::ShowMenu()
{
  if (!startKey_)
    return;
  // The stream can end without the stop key, for example by the scope's button, so the key shown
  // is matched to the stream's real state here.
  const bool streaming = document_.IsStreamThreadActive();
  if (streaming && IsCurrentMenuKey(startKey_))
    ReplaceMenuKey(startKey_, stopKey_);
  else if (!streaming && IsCurrentMenuKey(stopKey_))
    ReplaceMenuKey(stopKey_, startKey_);
  viewKey_->EnableWindow(!streaming);
  CMenuCtrl& bar = GetMenuCtrl();
  bar.ShowWindow(SW_SHOW);
  bar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  KillTimer(menuTimer_);
  menuTimer_ = 0;
  // Each call starts the delay afresh. No timer is set over the result table, so the bar stays
  // there.
  if (IsLiveImageShown())
    menuTimer_ = SetTimer(kMenuTimerId, static_cast<UINT>(menuHideDelay_), nullptr);
}

BOOL CScopeviewDlg::OnStylusUp(const MSG&)
{
  ShowMenu();
  return FALSE;
}

BOOL CScopeviewDlg::OnKeyUp(UINT)
{
  ShowMenu();
  return FALSE;
}

void CScopeviewDlg::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent == kMenuTimerId) {
    GetMenuCtrl().ShowWindow(SW_HIDE);
    KillTimer(menuTimer_);
    menuTimer_ = 0;
    return;
  }
  CBaseDialog::OnTimer(nIDEvent);
}

BOOL CScopeviewDlg::OnEscapeKey()
{
  if (!IsLiveImageShown()) {
    SwitchView();
    return TRUE;
  }
  // The key counts as handled even when StopLiveView refuses because the stream is too young.
  if (IsCurrentMenuKey(stopKey_)) {
    StopLiveView();
    return TRUE;
  }
  return FALSE;
}

void CScopeviewDlg::StartLiveView()
{
  // The driver is held by one opening: an earlier stream's thread lets go
  // of it first.
  document_.JoinStreamingThread();
  if (!InitCamera()) {
    ShowMessageBoxEx(LoadResourceString(IDS_SCOPE_NO_CAMERA), u"Error", 0, this, true);
    return;
  }
  if (!IsLiveImageShown())
    SwitchView();
  startTick_ = GetTickCount64();
  GetMenuCtrl().ShowWindow(SW_HIDE);
  // A start is refused within 3000 ms of the last stop: after a stop at tick 10000, one at 12500
  // is dropped and one at 13000 goes on. The constructor sets stopTick_ too, so the limit also
  // holds just after the dialog is built.
  if (startTick_ - stopTick_ < kStartAfterStopMs)
    return;
  const std::shared_ptr<CameraContext> context = CurrentCameraContext();
  DWORD model = 0;
  if (context)
    QueryModel(*context, model);
  // An unknown model, or no camera context, leaves scope type and interval at 0; the binding's
  // Analyse returns null for that type.
  int32_t scopeType = 0;
  DWORD interval = 0;
  if (model == 2760) {
    scopeType = 1;
    interval = 1333333;
  } else if (model == 3141) {
    scopeType = 2;
    interval = 1000000;
  }
  try {
    StartStreaming(document_, scopeType, context, 1, 3, interval, 0, 0, 320, 240);
  } catch (const std::exception& error) {
    ShowFailure(error);
    return;
  }
  // Reached only when streaming has started, so after a failure the start key stays in place.
  ReplaceMenuKey(startKey_, stopKey_);
  viewKey_->EnableWindow(FALSE);
  Invalidate();
  // Taken again so that the minimum running time counts from the end of the start-up work.
  startTick_ = GetTickCount64();
}

void CScopeviewDlg::StopLiveView()
{
  stopTick_ = GetTickCount64();
  // A stop within 4000 ms of the start is ignored, and the stream runs on.
  if (stopTick_ - startTick_ < kStopAfterStartMs)
    return;
  if (document_.stream.context) {
    StopStreaming(document_);
    ForgetCameraContext();
  }
  if (IsCurrentMenuKey(stopKey_))
    ReplaceMenuKey(stopKey_, startKey_);
  viewKey_->EnableWindow(TRUE);
  viewKey_->Invalidate();
  Invalidate();
  stopTick_ = GetTickCount64();
}

void CScopeviewDlg::SwitchView()
{
  if (IsLiveImageShown()) {
    liveView_.ShowWindow(SW_HIDE);
    resultTable_.ShowWindow(SW_SHOW);
    resultTable_.Invalidate();
    viewKey_->SetHighlighted(TRUE);
  } else {
    resultTable_.ShowWindow(SW_HIDE);
    liveView_.ShowWindow(SW_SHOW);
    liveView_.Invalidate();
    viewKey_->SetHighlighted(FALSE);
  }
  viewKey_->Invalidate();
}

void CScopeviewDlg::OnStartKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  StartLiveView();
}

void CScopeviewDlg::OnStopKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  StopLiveView();
}

void CScopeviewDlg::OnViewKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  SwitchView();
}

void CScopeviewDlg::OnFilesKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  // Back-dating the start makes the difference in StopLiveView at least 60000 ms, so its 4000 ms
  // limit cannot refuse this stop.
  startTick_ -= 60000;
  StopLiveView();
  // The manager works on the same document, so the streaming thread must have ended before it
  // opens.
  document_.JoinStreamingThread();
  Sleep(500);
  const std::vector<CString> extensions = ImageFileExtensions(ListJpegEncoders(document_));
  CFileSystem fileSystem(config_);
  {
    CBitmapFileSystemDialog manager(fileSystem, config_, document_);
    manager.fileExtensions = extensions;
    manager.DoModal();
  }
  liveView_.Invalidate();
  resultTable_.Invalidate();
  ShowMenu();
}

void CScopeviewDlg::OnSettingsKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  GetMenuCtrl().ShowWindow(SW_SHOW);
  // Keeps the bar from hiding while the column is open; ShowMenu sets the timer again after a
  // choice.
  KillTimer(menuTimer_);
  menuTimer_ = 0;
  CSubmenuDialog column(settingsKey_, VK_F4);
  // Each entry offers the opposite of the current setting: with fibreMode 1 the column shows the
  // single-mode key, and choosing it sets 0.
  const UINT mode = document_.fibreMode == 1 ? IDB_SCOPE_SINGLEMODE : IDB_SCOPE_MULTIMODE;
  const UINT freeze = document_.autoFreezeSeconds == 0 ? IDB_SCOPE_FREEZE_ON : IDB_SCOPE_FREEZE_OFF;
  const UINT overlay = document_.binding.GetOverlayStyle() ? IDB_SCOPE_DOTS : IDB_SCOPE_RECTANGLES;
  const UINT display = document_.analysisDisplay ? IDB_SCOPE_ANALYSIS_OFF : IDB_SCOPE_ANALYSIS_ON;
  for (UINT item : {mode, freeze, overlay, display})
    column.AddMenuKey(CreateStandardMenuKey(item, item), true);
  if (column.DoModal() != IDOK)
    return;
  // Changing the fibre mode can rewrite the analyser's options, which throws when the analyser
  // rejects them.
  try {
    switch (column.GetChosenCommandId()) {
    case IDB_SCOPE_MULTIMODE:
      document_.SetFibreMode(1);
      break;
    case IDB_SCOPE_SINGLEMODE:
      document_.SetFibreMode(0);
      break;
    case IDB_SCOPE_FREEZE_ON:
      document_.autoFreezeSeconds = 2;
      break;
    case IDB_SCOPE_FREEZE_OFF:
      document_.autoFreezeSeconds = 0;
      break;
    case IDB_SCOPE_RECTANGLES:
      document_.SetOverlayStyle(true);
      break;
    case IDB_SCOPE_DOTS:
      document_.SetOverlayStyle(false);
      break;
    case IDB_SCOPE_ANALYSIS_ON:
      document_.analysisDisplay = true;
      break;
    case IDB_SCOPE_ANALYSIS_OFF:
      document_.analysisDisplay = false;
      break;
    default:
      break;
    }
  } catch (const std::exception& error) {
    ShowFailure(error);
  }
  liveView_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  ShowMenu();
}

LRESULT CScopeviewDlg::OnScopeButtonMessage(WPARAM, LPARAM)
{
  OnScopeButtonPressed();
  return 0;
}

void CScopeviewDlg::OnScopeButtonPressed()
{
  // With the stream at rest, a press saves the picture on show and then goes live again. Saving
  // comes first because new frames would replace that picture.
  if (!document_.IsStreamThreadActive()) {
    ComposeCapture(document_);
    if (document_.composed) {
      const CString folder = DataFolder();
      SaveImage(document_, folder, u"png", NextCaptureName(folder), this);
    }
    StartLiveView();
    return;
  }
  // A press freezes the picture only when automatic freezing is off. It calls StopStreaming
  // directly, so the 4000 ms limit of StopLiveView does not apply.
  if (document_.autoFreezeSeconds == 0)
    StopStreaming(document_);
}
