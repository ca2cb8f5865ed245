// The one call of the window system's file dialog behind the open and save
// dialogs of both generations: the hook turns the dialog's notifications
// into calls of the component.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/TMessage.h"
#include "vcl/TStringList.h"
#include "vcl/UnicodeString.h"
#include "win/commdlg.h"

namespace vcl::detail {

struct FileDialogSetup {
  HWND owner = nullptr;
  bool save = false;
  std::u16string filter;  // "description|patterns|..." as the components keep it
  DWORD filterIndex = 1;
  std::u16string fileName;
  std::u16string initialDir;
  std::u16string title;
  std::u16string defaultExt;
  DWORD flags = 0;
  HINSTANCE templateModule = nullptr;
  std::u16string templateName;
};

struct FileDialogHooks {
  // The child window of the hook is made (WM_INITDIALOG).
  std::function<void(HWND child)> show;
  std::function<void()> close;
  // CDN_SELCHANGE, CDN_FOLDERCHANGE, CDN_TYPECHANGE (with the type now shown).
  std::function<void(UINT code, DWORD filterIndex)> notify;
  // CDN_FILEOK with the names chosen; false keeps the dialog open.
  std::function<bool(const std::vector<std::u16string>& files)> canClose;
  // Every other message of the child; true when it was handled.
  std::function<bool(TMessage& message)> message;
};

struct FileDialogResult {
  bool accepted = false;
  std::vector<std::u16string> files;
  DWORD filterIndex = 1;
  DWORD flags = 0;
};

FileDialogResult RunFileDialog(const FileDialogSetup& setup, const FileDialogHooks& hooks);

// What a file dialog component keeps in step with the shown dialog: the
// file under selection and the chosen ones, the file type, and the calls
// of its events.
struct FileDialogTarget {
  UnicodeString* fileName = nullptr;
  TStrings* files = nullptr;
  int* typeIndex = nullptr;
  std::function<void(HWND child)> show;
  std::function<void()> close;
  // CDN_SELCHANGE, CDN_FOLDERCHANGE, CDN_TYPECHANGE, after the fields.
  std::function<void(UINT code)> changed;
  std::function<bool()> canClose;
  std::function<bool(TMessage& message)> message;
};

// Runs the dialog for a component; the fields hold the result when it was
// accepted (the type index in any case). Answers the flags it ended with,
// 0 when it was not accepted.
std::optional<DWORD> ExecuteFileDialog(const FileDialogSetup& setup, const FileDialogTarget& target);

// What a shown dialog holds now (the child window's parent is the dialog).
std::u16string DialogFilePath(HWND child);
std::u16string DialogFolder(HWND child);

// "folder\0a\0b\0\0" or one path, as the window system returns them. Only
// a NUL just before the first name (at fileOffset) marks a list: after a
// single name the buffer may still hold the tail of the name it started with.
std::vector<std::u16string> SplitFileResult(const char16_t* buffer, WORD fileOffset);

}  // namespace vcl::detail
