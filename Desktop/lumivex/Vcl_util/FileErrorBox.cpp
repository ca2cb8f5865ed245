#include "FileErrorBox.h"

#include <windows.h>

void ShowFileError(const vcl::UnicodeString& text, const vcl::UnicodeString& caption)
{
  // Owned by the active window, which takes the focus back afterwards.
  MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK);
}

void ShowSaveProblems(const TTraceFiles::TSaveResult& result)
{
  for (const TTraceFiles::TSaveProblem& problem : result.Problems)
    ShowFileError(problem.Text, problem.Caption);
}
