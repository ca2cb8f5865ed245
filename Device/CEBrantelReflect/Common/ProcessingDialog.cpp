/*
 * Shows a modeless "please wait" box while the caller's thread is busy. A ProcessingDialogHolder
 * owns the box from creation to CloseProcessingDialog. As the busy thread runs no message loop of
 * its own meanwhile, showing and closing pump the waiting messages so that the screen is updated.
 */
#include "devui/ProcessingDialog.h"

#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "ProcessingDialog";
}

CProcessingDialog::CProcessingDialog(const CString& message, CWnd* parent)
    : CKeyboardControlledDialog(IDD, parent), message(message)
{}

BOOL CProcessingDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  CreateCommonFont(font, 16, 400);
  if (message.IsEmpty())
    message.LoadString(IDS_PLEASE_WAIT);
  SetDlgItemText(IDC_PROCESSING_TEXT, message);
  if (CWnd* text = GetDlgItem(IDC_PROCESSING_TEXT))
    text->SetFont(&font, TRUE);
  return TRUE;
}

void PumpWaitingMessages()
{
  MSG msg;
  // Peeking first keeps the loop from blocking, since fetching a message from an empty queue would
  // wait for the next one.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (CWinThread* thread = AfxGetThread()) {
      thread->PumpMessage();
      continue;
    }
    // No thread object of the class library: pump the plain way.
    if (!::GetMessageW(&msg, nullptr, 0, 0))
      return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void CreateProcessingDialog(ProcessingDialogHolder& holder, const CString& message, bool show, CWnd* parent)
{
  holder.reset();
  // The earlier dialog is already gone here. The window is created inside the assertion below, so
  // FATAL_ASSERT must evaluate its argument in every build.
  holder = std::make_unique<CProcessingDialog>(message, parent);
  CProcessingDialog* dialog = holder.get();
  // clang-format off
  FATAL_ASSERT(dialog->Create( CProcessingDialog::IDD, parent ));
  // clang-format on
  if (show) {
    dialog->ShowWindow(SW_SHOWNA);
    PumpWaitingMessages();
  } else {
    dialog->ShowWindow(SW_HIDE);
  }
}

// The dialog is created hidden; ShowProcessingDialog brings it up later.
void CreateProcessingDialogFromResource(ProcessingDialogHolder& holder, UINT stringId, CWnd* parent)
{
  CreateProcessingDialog(holder, LoadResourceString(stringId), false, parent);
}

void CreateEmptyProcessingDialog(ProcessingDialogHolder& holder, CWnd* parent)
{
  CreateProcessingDialog(holder, CString(), true, parent);
}

std::shared_ptr<void> HoldEmptyProcessingDialog(CWnd* parent)
{
  auto holder = std::make_shared<ProcessingDialogHolder>();
  CreateEmptyProcessingDialog(*holder, parent);
  // The deleter ignores its pointer and closes the dialog through the captured holder, which
  // remains the owner. The box thus disappears when the last copy of the returned pointer goes
  // away.
  return std::shared_ptr<void>(holder->get(), [holder](void*) { CloseProcessingDialog(std::move(*holder)); });
}

void ShowProcessingDialog(ProcessingDialogHolder& holder)
{
  FATAL_ASSERT(holder);
  holder->ShowWindow(SW_SHOWNA);
  PumpWaitingMessages();
}

// Taking the holder by value makes the caller give up ownership. The window is destroyed before
// the object, and pumping in between lets the windows beneath repaint.
void CloseProcessingDialog(ProcessingDialogHolder holder)
{
  FATAL_ASSERT(holder);
  holder->DestroyWindow();
  PumpWaitingMessages();
  holder.reset();
}
