/*
 * Runs the sample as one modal dialog inside InitInstance, after the command line has been
 * handled. A file operand is passed to the dialog before it opens.
 */
#include "NotesApp.h"

#include "NotesDialog.h"
#include "standin/text.h"
#include "toolcli/WindowedCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"mfc_sample",
                              "[FILE]",
                              "A notes dialog on the MFC-style class library; a file named is opened at once.",
                              {},
                              "mfc_sample notes.txt",
                              0,
                              1,
                              "FILE"};

}  // namespace

CNotesApp theApp;

BOOL CNotesApp::InitInstance()
{
  // Help, the version and a wrong command line are answered before any window opens.
  toolcli::WindowedCommandLine args(kTool, m_lpCmdLine);
  args.EndWhenAnswered();
  CNotesDialog dialog;
  m_pMainWnd = &dialog;
  if (!args.Line().Operands().empty())
    dialog.m_startFile = CString(win::Utf8ToUtf16(args.Line().Operands()[0]).c_str());
  dialog.DoModal();
  // The dialog is a local object, so the pointer is cleared before it goes out of scope.
  m_pMainWnd = nullptr;
  // FALSE keeps the framework from starting a message loop; the modal dialog has already run its
  // own.
  return FALSE;
}
