// Answers the common dialogs (win/commdlg.h, win/shlobj.h) for tests, as
// standin/MessageBoxScript.h answers message boxes. With an answer queued, a
// dialog acts it out through its own controls once it is shown: it picks
// the file type, goes to the file's folder, selects the files, types the
// name and presses OK (or Cancel), so hooks see the notifications a person
// would cause. Without one it waits for input. Process-wide: dialogs on
// any thread take the answers in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win/user.h"

namespace win::user {

enum class CommonDialogKind { Open, Save, Color, PrinterSetup, Print, Folder };

// The print dialog's "Print range" buttons; Shown keeps the one shown.
enum class PrintRange { Shown, All, Selection, CurrentPage, Pages };

struct CommonDialogAnswer {
  bool cancel = false;
  // Open/Save: full or folder-relative names; several for a multi-selection.
  std::vector<std::u16string> files;
  // Open/Save: the file type to pick first (1-based; 0 keeps the one shown).
  DWORD filterIndex = 0;
  // Color
  COLORREF color = 0;
  // Folder
  std::u16string folder;
  // Printer set-up / print: the printer by name (empty keeps the one shown),
  // orientation (DMORIENT_*) and paper (DMPAPER_*), 0 keeps the one shown.
  std::u16string printer;
  short orientation = 0;
  short paperSize = 0;
  // Print: the range button to press; for Pages, `pages` is typed as a
  // person types it: "1-3,7" into the Pages field of PrintDlgEx's dialog,
  // "from-to" or one page into the From and To fields of PrintDlg's (empty
  // keeps the pages shown).
  PrintRange range = PrintRange::Shown;
  std::u16string pages;
};

struct CommonDialogRequest {
  CommonDialogKind kind = CommonDialogKind::Open;
  HWND owner = nullptr;
  HWND dialog = nullptr;  // while it is shown
  std::u16string title;
  DWORD flags = 0;
  // Open/Save: the filter as "description|patterns|..." and the folder the
  // dialog opened in.
  std::u16string filter;
  DWORD filterIndex = 0;
  std::u16string folder;
  std::u16string fileName;
  // The CDN_* / BFFM_* notifications given to the hook or callback, in order.
  std::vector<UINT> notifications;
  bool open = true;
  // Whether the dialog ended with OK.
  bool accepted = false;
  // An answer the dialog could not act out (a printer it does not list, a
  // button it does not have or has disabled): the dialog then fails, as
  // one that cannot be shown does.
  bool answerMissing = false;
};

class CommonDialogScript {
public:
  static void Queue(const CommonDialogAnswer& answer);
  static void QueueFiles(std::vector<std::u16string> files, DWORD filterIndex = 0);
  static void QueueCancel();
  static void QueueColor(COLORREF color);
  static void QueueFolder(std::u16string folder);
  static void QueuePrinter(short orientation, short paperSize, std::u16string printer = {});
  static void QueuePages(PrintRange range, std::u16string pages = {});
  static size_t PendingAnswers();
  static std::vector<CommonDialogRequest> Asked();
  static void Reset();
};

}  // namespace win::user
