// The sample program's application object: its main window is the notes
// dialog, run modally; the program ends when the dialog does.
#pragma once

#include <afxwin.h>

class CNotesApp : public CWinApp {
public:
  CNotesApp() : CWinApp(u"Notes") {}
  BOOL InitInstance() override;
  // The program ends well however the dialog was closed.
  int ExitInstance() override { return 0; }
};
