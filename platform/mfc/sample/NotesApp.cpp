#include "NotesApp.h"

#include "NotesDialog.h"

CNotesApp theApp;

BOOL CNotesApp::InitInstance()
{
  CNotesDialog dialog;
  m_pMainWnd = &dialog;
  // A file named on the command line is opened at once.
  dialog.m_startFile = m_lpCmdLine;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
