/*
 * Adapts the toolkit's file-system dialog to the demo by filling its preview and information
 * texts, and seeds the data folder with files to browse. The overrides start from the dialog's
 * current selection, and nothing is really opened.
 */
#include "DemoFileDialog.h"

#include "devui/ToolkitResources.h"
#include "devui/WindowsPathUtils.h"

CDemoFileDialog::CDemoFileDialog(CFileSystem& fileSystem, CAppConfig& config) : CFileSystemDialog(fileSystem, config)
{
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_FILE_SYSTEM)), nullptr);
}

void CDemoFileDialog::ClearPreview() { SetDlgItemText(IDC_FS_PREVIEW, u""); }

bool CDemoFileDialog::IsPreviewable(const CString& path) { return CWindowsPathUtils::IsExistentFile(path); }

void CDemoFileDialog::ShowPreview()
{
  // Stops the timer from firing again for the same selection.
  KillTimer(kPreviewTimerId);
  const CString path = GetSelectedPath();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Fails when the file has gone since it was selected; the old text is then cleared.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    ClearPreview();
    return;
  }
  CString text;
  text.Format(u"%s\n%u bytes", GetItemDisplayName(path).GetString(), static_cast<unsigned>(data.nFileSizeLow));
  SetDlgItemText(IDC_FS_PREVIEW, text);
}

void CDemoFileDialog::OpenSelected()
{
  const CString path = GetSelectedPath();
  if (CWindowsPathUtils::IsExistentFile(path))
    SetDlgItemText(IDC_FS_INFO, CString(u"Opened: ") + GetItemDisplayName(path));
}

BOOL CDemoFileDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

void SeedDemoDataFolder(const CString& dataFolder)
{
  WIN32_FIND_DATAW found{};
  // Any entry, even a subfolder, stops the seeding, so the traces folder made by SeedDemoTraces
  // does too.
  HANDLE search = FindFirstFileW(dataFolder + u"\\*", &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return;
  }
  const auto write = [](const CString& path, DWORD bytes) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return;
    const char block[64] = {};
    DWORD written = 0;
    // Writes 64-byte blocks and a shorter last one: 3000 bytes are 46 blocks and 56 bytes.
    for (DWORD left = bytes; left > 0; left -= std::min<DWORD>(left, sizeof(block)))
      WriteFile(file, block, std::min<DWORD>(left, sizeof(block)), &written, nullptr);
    CloseHandle(file);
  };
  // Must precede the files inside it, as CreateFileW makes no folders.
  CreateDirectoryW(dataFolder + u"\\route7", nullptr);
  write(dataFolder + u"\\01_route7_1310.sor", 3000);
  write(dataFolder + u"\\02_route7_1550.sor", 3100);
  write(dataFolder + u"\\route7\\03_splice_1625.sor", 2900);
  write(dataFolder + u"\\route7\\report.sor.pdf", 9000);
}
