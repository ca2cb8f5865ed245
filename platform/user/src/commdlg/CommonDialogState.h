// What the common dialogs share: the script's side of
// standin/CommonDialogScript.h, the extended error, and small path helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "standin/CommonDialogScript.h"
#include "win/commdlg.h"

namespace win::user::commdlg {

// Posted to a dialog after it started, to act out a queued answer.
constexpr UINT kScriptedAction = WM_USER + 0x300;

size_t Record(const CommonDialogRequest& request);
bool TakeAnswer(CommonDialogAnswer& answer);
void SetRecordDialog(size_t record, HWND dialog);
void AddNotification(size_t record, UINT code);
void MarkAnswerMissing(size_t record);
void FinishRecord(size_t record, bool accepted);

void SetExtendedError(DWORD code);

// The text of a dialog's control; empty when there is no such control.
std::u16string ItemText(HWND dialog, int id);

// Windows paths of the machine (backslashes, "X:\" roots).
bool IsAbsolutePath(std::u16string_view path);
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);
// Resolves "." and ".." and doubled separators; keeps the root.
std::u16string NormalisePath(std::u16string_view path);
std::u16string ParentFolder(std::u16string_view folder);
std::u16string FileNamePart(std::u16string_view path);
bool IsFolder(std::u16string_view path);
bool IsFile(std::u16string_view path);

struct FolderEntry {
  std::u16string name;
  bool folder = false;
};
// What a folder holds, without "." and ".."; folders first, then by name
// ignoring case. With "..", when the folder is not a root, at the top.
std::vector<FolderEntry> ListFolder(std::u16string_view folder);

// Runs a dialog from a template built in code, owned by `owner`.
INT_PTR RunDialog(const std::vector<uint8_t>& bytes, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace win::user::commdlg
