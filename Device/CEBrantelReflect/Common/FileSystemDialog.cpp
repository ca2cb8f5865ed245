/*
 * Runs a dialog for browsing flash and removable storage in a tree, with a memory indicator, a
 * delayed preview and a submenu to send, copy, paste, delete and create folders. A selection
 * change refreshes selectedPath, which then drives the preview, the indicator and the menu key.
 * Ticked items take precedence over the selected one when copying, deleting and sending. Copying
 * only remembers paths and sets pasteArmed; the files are read when PasteSelection runs. Actions
 * that change the disk have the affected tree node read again.
 */
#include "devui/FileSystemDialog.h"

#include "devui/BluetoothDriver.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/FileSystemUtils.h"
#include "devui/FontCreator.h"
#include "devui/MenuKey.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"
#include "devui/SendFileViaBlueTooth.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "FileSystemDialog";

// Passed as both callbacks of CopyDirectory; it agrees to every pair it is asked about.
const CFileSystemUtils::PairPredicate kAlwaysContinue = [](const CString&, const CString&) { return true; };

// The string resource must contain exactly one string placeholder, which receives the name.
CString Formatted(UINT id, const CString& name)
{
  CString text;
  text.Format(LoadResourceString(id).GetString(), name.GetString());
  return text;
}
}  // namespace

bool IsCodePage1251Supported()
{
  static const char kDummy[] = "dummy_content";
  // With no output buffer the call only returns the length needed, which is never 0 for this text.
  // A result of 0 therefore means the conversion failed, as it does when the code page isn't
  // installed.
  return MultiByteToWideChar(1251, 0, kDummy, sizeof(kDummy), nullptr, 0) != 0;
}

IMPLEMENT_DYNAMIC(CFileSystemDialog, CBaseDialog)

BEGIN_MESSAGE_MAP(CFileSystemDialog, CBaseDialog)
ON_WM_TIMER()
ON_NOTIFY(TVN_SELCHANGED, IDC_FS_TREE, &CFileSystemDialog::OnTreeSelChanged)
ON_NOTIFY_REFLECT(IDB_KEY_SAVE_AS, &CFileSystemDialog::OnSaveAsNotify)
ON_NOTIFY_REFLECT(IDB_KEY_OPEN, &CFileSystemDialog::OnOpenKey)
ON_NOTIFY_REFLECT(IDB_KEY_OTHER_ACTIONS, &CFileSystemDialog::OnOtherActionsKey)
END_MESSAGE_MAP()

CFileSystemDialog::CFileSystemDialog(CFileSystem& fileSystem, CAppConfig& config)
    : CBaseDialog(IDD_FILE_SYSTEM, nullptr),
      fileSystem(fileSystem),
      fileSystemTreeCtrl(std::make_unique<CMultiFileSystemTreeCtrl>()),
      config(config)
{
  fileSystemTreeCtrl->SetFlashRootPath(fileSystem.GetDataDirectoryPath());
  fileSystemTreeCtrl->SetRemovableRootPath(fileSystem.GetRemovableFolderPath());
}

CFileSystemDialog::~CFileSystemDialog() { saveAsKey = openKey = informationKey = otherActionsKey = nullptr; }

void CFileSystemDialog::DoDataExchange(CDataExchange* pDX)
{
  CBaseDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FS_MEMORY, memoryIndicator);
  DDX_Control(pDX, IDC_FS_TREE, *fileSystemTreeCtrl);
}

// The pointers are kept because UpdateMenuKeys later enables one of the keys and OnOtherActionsKey
// opens its submenu from it.
MenuKeys CFileSystemDialog::CreateMenuKeys()
{
  saveAsKey = AddStandardMenuKey(IDB_KEY_SAVE_AS, IDB_KEY_SAVE_AS);
  openKey = AddStandardMenuKey(IDB_KEY_OPEN, IDB_KEY_OPEN);
  informationKey = AddStandardMenuKey(IDB_KEY_INFORMATION, IDB_KEY_INFORMATION);
  otherActionsKey = AddStandardMenuKey(IDB_KEY_OTHER_ACTIONS, IDB_KEY_OTHER_ACTIONS);
  return {saveAsKey, openKey, informationKey, otherActionsKey};
}

void CFileSystemDialog::SetupControls()
{
  // The font is a member because SetFont doesn't copy it: it has to live as long as the label uses
  // it.
  CreateCommonFont(labelFont, 14, 400);
  SetDlgItemText(IDC_FS_MEMORY_LABEL, LoadResourceString(IDS_FS_MEMORY));
  if (CWnd* label = GetDlgItem(IDC_FS_MEMORY_LABEL))
    label->SetFont(&labelFont, TRUE);
}

BOOL CFileSystemDialog::OnInitDialog()
{
  CBaseDialog::OnInitDialog();
  SetDlgItemText(IDC_FS_INFO, u"");
  ClearPreview();
  UpdateMenuKeys();
  fileSystemTreeCtrl->SetFileExtensions(fileExtensions);
  selectedPath = fileSystemTreeCtrl->GetSelectedPath();
  UpdateMemoryIndicator();
  fileSystemTreeCtrl->SetFocus();
  GetLayouter().FitToScreen();
  // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
  // control.
  return FALSE;
}

void CFileSystemDialog::UpdateMenuKeys()
{
  if (otherActionsKey != nullptr)
    otherActionsKey->EnableWindow(!selectedPath.IsEmpty() && CWindowsPathUtils::IsExistentPath(selectedPath));
}

CString CFileSystemDialog::GetItemDisplayName(const CString& path)
{
  // Only files lose their extensions; a folder named "a.b" keeps its full name.
  if (CWindowsPathUtils::IsExistentFile(path))
    return CWindowsPathUtils::GetFileNameWithoutExtensions(path);
  return CWindowsPathUtils::GetLastPathComponent(path);
}

void CFileSystemDialog::UpdateMemoryIndicator()
{
  const CString path = fileSystemTreeCtrl->GetSelectedPath();
  int lower = 0;
  int upper = 0;
  memoryIndicator.GetRange(lower, upper);
  // With nothing valid selected the indicator falls back to the lower end of its range.
  if (path.IsEmpty() || !CWindowsPathUtils::IsExistentPath(path)) {
    memoryIndicator.SetPos(lower);
    return;
  }
  const uint64_t free = CFileSystemUtils::QueryDiskSpace(CWindowsPathUtils::GetParentDirectory(path)).totalFreeBytes;
  uint64_t capacity = 0;
  // On flash, only the data folder and the free space count as capacity, so whatever else lies on
  // the disk isn't shown as used. With 30 MB of data and 90 MB free the capacity is 120 MB and the
  // share 0.25, which is position 25 in a range of 0 to 100.
  if (path.Find(fileSystem.GetFlashFolderPath()) >= 0)
    capacity = fileSystem.GetDataDirectorySize() + free;
  else
    capacity = CFileSystemUtils::QueryDiskSpace(path).totalBytes;
  // Avoids the division by zero below, for instance when the disk reports no size.
  if (capacity == 0) {
    memoryIndicator.SetPos(0);
    return;
  }
  const float used = static_cast<float>(capacity - free);
  const float share = used / static_cast<float>(capacity);
  memoryIndicator.SetPos(static_cast<int>(share * static_cast<float>(upper - lower) + static_cast<float>(lower)));
}

void CFileSystemDialog::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
  selectedPath = fileSystemTreeCtrl->GetSelectedPath();
  if (IsPreviewable(selectedPath)) {
    // Setting a timer with the same id restarts it, so moving quickly through the tree doesn't
    // load a preview for each item passed; it appears once the selection rests for
    // kPreviewDelayMs.
    previewTimerId = SetTimer(kPreviewTimerId, kPreviewDelayMs, nullptr);
  } else {
    ClearPreview();
    KillTimer(previewTimerId);
  }
  UpdateMemoryIndicator();
  UpdateMenuKeys();
  *result = 0;
}

void CFileSystemDialog::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent == kPreviewTimerId)
    ShowPreview();
  CBaseDialog::OnTimer(nIDEvent);
}

BOOL CFileSystemDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction != ArrowUp && direction != ArrowDown)
    return FALSE;
  // The first Up or Down from another control only brings the focus to the tree and is used up by
  // that. Once the tree has the focus, FALSE leaves the key unhandled here.
  if (::GetFocus() != fileSystemTreeCtrl->m_hWnd) {
    fileSystemTreeCtrl->SetFocus();
    return TRUE;
  }
  return FALSE;
}

BOOL CFileSystemDialog::OnEnterKey()
{
  // Gloves reach no "+": Enter opens and closes a folder as Right and Left do.
  if (!fileSystemTreeCtrl->ToggleSelectedFolder())
    OpenSelected();
  return TRUE;
}

void CFileSystemDialog::OnSaveAsNotify(NMHDR*, LRESULT* result)
{
  OnSaveAsKey();
  *result = 0;
}

void CFileSystemDialog::OnOpenKey(NMHDR*, LRESULT* result)
{
  OpenSelected();
  *result = 0;
}

void CFileSystemDialog::OnOtherActionsKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  // Built anew each time, so the entries match the current selection and pasteArmed.
  CSubmenuDialog column(otherActionsKey, VK_F4);
  for (const OtherAction& action : OtherActions())
    column.AddMenuKey(CreateStandardMenuKey(action.command, action.picture), true);
  if (column.DoModal() != IDOK)
    return;
  switch (column.GetChosenCommandId()) {
  case IDB_KEY_SEND:
    SendSelectedViaBluetooth();
    break;
  case IDB_KEY_DELETE_ITEM:
    DeleteSelection();
    break;
  case IDB_KEY_COPY:
    // Copy and Paste share one command id and differ only in their picture, so pasteArmed decides
    // which of them was meant.
    if (pasteArmed)
      PasteSelection();
    else
      CopySelection();
    break;
  case IDB_KEY_CREATE_FOLDER:
    CreateNewFolder();
    break;
  default:
    break;
  }
}

std::vector<CFileSystemDialog::OtherAction> CFileSystemDialog::OtherActions() const
{
  std::vector<OtherAction> actions;
  // Send depends on the selected item being a file, not on the ticks.
  if (IsBluetoothAvailable() && CWindowsPathUtils::IsExistentFile(fileSystemTreeCtrl->GetSelectedPath()))
    actions.push_back({IDB_KEY_SEND, IDB_KEY_SEND});
  actions.push_back({IDB_KEY_CREATE_FOLDER, IDB_KEY_CREATE_FOLDER});
  actions.push_back({IDB_KEY_COPY, pasteArmed ? static_cast<UINT>(IDB_KEY_PASTE) : static_cast<UINT>(IDB_KEY_COPY)});
  actions.push_back({IDB_KEY_DELETE_ITEM, IDB_KEY_DELETE_ITEM});
  return actions;
}

void CFileSystemDialog::CreateNewFolder() { fileSystemTreeCtrl->CreateNewFolder(); }

void CFileSystemDialog::SendSelectedViaBluetooth()
{
  // Only files are sent: ticked folders are passed over.
  std::vector<CString> files;
  for (const CString& path : CheckedPaths())
    if (CWindowsPathUtils::IsExistentFile(path))
      files.push_back(path);
  // Without a ticked file the selected path is sent instead.
  if (!files.empty()) {
    CSendFileViaBlueTooth sender(config, this, files);
    sender.DoModal();
  } else {
    CSendFileViaBlueTooth sender(config, this, fileSystemTreeCtrl->GetSelectedPath());
    sender.DoModal();
  }
  fileSystemTreeCtrl->UncheckAll();
  // The keys go on to the tree, as after the other actions.
  fileSystemTreeCtrl->SetFocus();
}

std::vector<CString> CFileSystemDialog::CheckedPaths() const
{
  std::vector<CString> paths;
  fileSystemTreeCtrl->GetCheckedPaths(paths);
  return paths;
}

void CFileSystemDialog::CopySelection()
{
  // The ticks have to be read before UncheckAll clears them.
  clipboardPaths = CheckedPaths();
  fileSystemTreeCtrl->UncheckAll();
  const CString selected = fileSystemTreeCtrl->GetSelectedPath();
  // Returns without arming Paste; a pasteArmed set by an earlier copy stays as it is.
  if (selected.IsEmpty() || !CWindowsPathUtils::IsExistentPath(selected))
    return;
  // Serves as the source when nothing was ticked, and has to be non-empty for a paste to start.
  clipboardSourcePath = selected;
  pasteArmed = true;
}

void CFileSystemDialog::CopyFileToFolder(const CString& source, const CString& folder)
{
  const CString name = CWindowsPathUtils::GetLastPathComponent(source);
  const CString target = folder + u"\\" + name;
  // Pasting into the folder the file came from does nothing.
  if (target == source)
    return;
  // TRUE makes the copy fail if the target exists, so an existing file is never replaced before
  // the user has agreed.
  if (CopyFileW(source, target, TRUE))
    return;
  // GetLastError has to be read straight after CopyFileW, before another call can change it.
  if (!CFileSystemUtils::IsExistsError(GetLastError())) {
    ShowMessageById(IDS_FS_COPY_FAILED, this);
    return;
  }
  // Declining skips just this file; a paste of several goes on with the next.
  if (!AskQuestion(Formatted(IDS_FS_OVERWRITE, name), CString(), CString(), CString()))
    return;
  if (!CopyFileW(source, target, FALSE))
    ShowMessageById(IDS_FS_COPY_FAILED, this);
}

void CFileSystemDialog::CopyDirectoryToFolder(const CString& source, const CString& folder)
{
  if (!CFileSystemUtils::CopyDirectory(source, folder, kAlwaysContinue, kAlwaysContinue))
    ShowMessageById(IDS_FS_COPY_FAILED, this);
}

void CFileSystemDialog::PasteSelection()
{
  if (clipboardSourcePath.IsEmpty())
    return;
  const CString selected = fileSystemTreeCtrl->GetSelectedPath();
  FATAL_ASSERT(selected.GetLength() > 0);
  // The selection may be a file or may have vanished since, so the paste goes to the nearest
  // directory that exists.
  const CString nearest = CWindowsPathUtils::GetNearestExistingDirectory(selected);
  if (nearest.IsEmpty()) {
    ShowMessageById(IDS_FS_NO_DISK, this);
    return;
  }
  // The target must be a node of the tree, because that node is read again after the copying.
  HTREEITEM dirNode = fileSystemTreeCtrl->GetNodeForPath(nearest);
  FATAL_ASSERT(dirNode);
  const CString target = fileSystemTreeCtrl->GetPathForNode(dirNode);
  // Disarmed before the copying starts, so the menu offers Copy again even if a source fails.
  pasteArmed = false;
  const std::vector<CString> sources =
      clipboardPaths.empty() ? std::vector<CString>{clipboardSourcePath} : clipboardPaths;
  for (const CString& source : sources) {
    if (CWindowsPathUtils::IsExistentFile(source)) {
      CopyFileToFolder(source, target);
    } else if (CWindowsPathUtils::IsExistentDirectory(source)) {
      CopyDirectoryToFolder(source, target);
    } else {
      // A source that has disappeared since it was copied ends the paste; the sources after it are
      // not tried.
      ShowMessageById(IDS_FS_NO_DISK, this);
      return;
    }
  }
  fileSystemTreeCtrl->PopulateNode(dirNode, true);
  fileSystemTreeCtrl->SetFocus();
  UpdateMemoryIndicator();
}

void CFileSystemDialog::DeleteSelection()
{
  const std::vector<CString> checked = CheckedPaths();
  const CString selected = fileSystemTreeCtrl->GetSelectedPath();
  // Checks the selected item even when others are ticked: with a storage root selected, nothing is
  // deleted.
  if (selected.IsEmpty() || fileSystemTreeCtrl->FindRootDescriptor(selected) != nullptr ||
      !CWindowsPathUtils::IsExistentPath(selected))
    return;
  // Shared by all the DeleteItem calls below, so one yes covers the remaining files and another
  // the remaining folders. Two files and a folder take two questions if both are answered yes.
  // After a no, the item is kept and the next one of its kind asks again.
  bool filesConfirmed = false;
  bool foldersConfirmed = false;
  if (checked.empty())
    DeleteItem(selected, filesConfirmed, foldersConfirmed);
  for (const CString& path : checked)
    DeleteItem(path, filesConfirmed, foldersConfirmed);
  UpdateMemoryIndicator();
  fileSystemTreeCtrl->UncheckAll();
}

void CFileSystemDialog::DeleteItem(const CString& path, bool& filesConfirmed, bool& foldersConfirmed)
{
  // The storage roots themselves are never deleted, ticked or not.
  if (fileSystemTreeCtrl->FindRootDescriptor(path) != nullptr)
    return;
  if (CWindowsPathUtils::IsExistentFile(path)) {
    if (!filesConfirmed) {
      filesConfirmed = AskQuestion(Formatted(IDS_FS_DELETE_FILE, CWindowsPathUtils::GetLastPathComponent(path)),
                                   CString(), CString(), CString());
      if (!filesConfirmed)
        return;
    }
    DeleteFileW(path);
  } else if (CWindowsPathUtils::IsExistentDirectory(path)) {
    if (!foldersConfirmed) {
      foldersConfirmed = AskQuestion(Formatted(IDS_FS_DELETE_FOLDER, CWindowsPathUtils::GetLastPathComponent(path)),
                                     CString(), CString(), CString());
      if (!foldersConfirmed)
        return;
    }
    CFileSystemUtils::DeleteDirectory(path, [](const CString&) { return true; });
  } else {
    // The path is already gone, for example a ticked file inside a ticked folder that was deleted
    // just before.
    return;
  }
  const CString parentDirPath = CWindowsPathUtils::GetNearestExistingDirectory(path);
  FATAL_ASSERT(parentDirPath.GetLength() > 0);
  // What the disk holds now decides: the folder is read again, so an item
  // whose deletion failed stays. An item in a part of the tree an earlier
  // deletion read again may be gone already: nothing to update then.
  if (HTREEITEM node = fileSystemTreeCtrl->GetNodeForPath(path))
    if (HTREEITEM parentNode = fileSystemTreeCtrl->GetParentItem(node)) {
      fileSystemTreeCtrl->PopulateNode(parentNode, true);
      fileSystemTreeCtrl->Expand(parentNode, TVE_EXPAND);
    }
  fileSystemTreeCtrl->SetFocus();
}

// The result is true when code page 1251 is missing, after the user has been told, and false when
// it is supported.
bool CFileSystemDialog::CheckCodePageSupport()
{
  if (IsCodePage1251Supported())
    return false;
  ShowMessageById(IDS_FS_NO_CODE_PAGE, this);
  return true;
}
