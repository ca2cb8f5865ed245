// The small modeless waiting box shown while long work runs on the
// user-interface thread; the work pumps the queue between its steps. The box
// is always held by a unique_ptr, so it goes on every way out.
#pragma once

#include <memory>

#include "devui/KeyboardControlledDialog.h"
#include "devui/ToolkitResources.h"

class CProcessingDialog : public CKeyboardControlledDialog {
public:
  enum { IDD = IDD_PROCESSING };
  // An empty message shows the library's "please wait" text.
  CProcessingDialog(const CString& message, CWnd* parent);

protected:
  BOOL OnInitDialog() override;

private:
  CString message;
  CFont font;
};

using ProcessingDialogHolder = std::unique_ptr<CProcessingDialog>;

// A box the holder held before is deleted first.
void CreateProcessingDialog(ProcessingDialogHolder& holder, const CString& message, bool show, CWnd* parent);
// Created hidden; shown later with ShowProcessingDialog.
void CreateProcessingDialogFromResource(ProcessingDialogHolder& holder, UINT stringId, CWnd* parent);
void CreateEmptyProcessingDialog(ProcessingDialogHolder& holder, CWnd* parent);
// Shown without taking the activation, painted at once.
void ShowProcessingDialog(ProcessingDialogHolder& holder);
void CloseProcessingDialog(ProcessingDialogHolder holder);
// The empty box over parent, shown while the handle is held: it closes when
// the handle is reset or goes.
std::shared_ptr<void> HoldEmptyProcessingDialog(CWnd* parent);
// Handles everything waiting in this thread's queue, then returns.
void PumpWaitingMessages();
