/*
 * Connects the generic file browser to the results document. The base dialog owns the tree and
 * calls the overrides here; they turn the selected path into a text summary, menu key states, or a
 * load or save through the document. ShowResultFilesDialog must fill the list of extensions before
 * the dialog runs, because opening and previewing are decided by it. A successful open or save
 * ends the dialog with IDOK, and a failed one leaves it open for another choice.
 */
#include "OPMFileSystemDialog.h"

#include "OpticmeterContext.h"
#include "PMDocument.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/MenuKey.h"
#include "devui/ToolkitResources.h"
#include "devui/WindowsPathUtils.h"

COPMFileSystemDialog::COPMFileSystemDialog(CFileSystem& fileSystem, CAppConfig& settings, CPMDocument& document,
                                           CWnd* parent)
    : CFileSystemDialog(fileSystem, settings),
      preview(this),
      document(&document),
      hasReadings(!document.GetResults().empty())
{
  // The base constructor is given no parent, so the owner window is set here, before DoModal reads
  // it.
  m_pParentWnd = parent;
}

void COPMFileSystemDialog::DoDataExchange(CDataExchange* pDX)
{
  CFileSystemDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FS_PREVIEW, preview);
}

BOOL COPMFileSystemDialog::OnInitDialog()
{
  CFileSystemDialog::OnInitDialog();
  preview.ShowWindow(SW_HIDE);
  CWnd* info = GetDlgItem(IDC_FS_INFO);
  CWnd* battery = GetDlgItem(IDC_BATTERY_BAR_PLACEHOLDER);
  if (info != nullptr && battery != nullptr) {
    CRect infoRect, batteryRect;
    info->GetWindowRect(&infoRect);
    battery->GetWindowRect(&batteryRect);
    // Both rectangles are in screen coordinates at this point, so the edges can be mixed: a panel
    // spanning 20 to 200 beside a battery bar ending at 60 becomes 60 to 200. MoveWindow needs
    // client coordinates, hence the conversion afterwards.
    infoRect.top = batteryRect.bottom;
    ScreenToClient(&infoRect);
    info->MoveWindow(&infoRect, TRUE);
  }
  const CString lastSaved = GetLastSavedPath();
  if (!lastSaved.IsEmpty())
    GetTree().SelectNearestExistingPath(lastSaved);
  GetTree().SetFocus();
  // FALSE tells the dialog manager that the focus is already set; TRUE would move it off the tree.
  return FALSE;
}

BOOL COPMFileSystemDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

void COPMFileSystemDialog::ClearFileInfo() { SetDlgItemText(IDC_FS_INFO, u""); }

void COPMFileSystemDialog::ShowFileInfo()
{
  // A window timer repeats until it is killed, so the pending preview timer is ended before the
  // file is read.
  KillTimer(kPreviewTimerId);
  CString summary;
  if (CPMDocument::DescribeResultFile(GetSelectedPath(), summary))
    SetDlgItemText(IDC_FS_INFO, summary);
  else
    SetDlgItemText(IDC_FS_INFO, u"Error to load file");
}

bool COPMFileSystemDialog::IsSupportedFile(const CString& path) const
{
  const CString extensions = path.IsEmpty() ? CString() : CWindowsPathUtils::GetFileExtensions(path);
  for (const CString& supported : fileExtensions)
    if (extensions == supported)
      return true;
  return false;
}

// Runs the base update first, then overrides its states for the first three keys. Saving needs an
// existing path and a document that had readings when the dialog was constructed.
void COPMFileSystemDialog::UpdateMenuKeys()
{
  CFileSystemDialog::UpdateMenuKeys();
  const CString path = GetSelectedPath();
  const bool exists = !path.IsEmpty() && CWindowsPathUtils::IsExistentPath(path);
  CMenuCtrl& bar = GetMenuCtrl();
  if (CMenuKey* save = bar.GetCurrentKey(0))
    save->EnableWindow(exists && hasReadings);
  if (CMenuKey* open = bar.GetCurrentKey(1))
    open->EnableWindow(IsSupportedFile(path));
  if (CMenuKey* information = bar.GetCurrentKey(2))
    information->EnableWindow(FALSE);
}

void COPMFileSystemDialog::OpenSelectedFile()
{
  if (document->OpenResults(GetSelectedPath()))
    EndDialog(IDOK);
}

void COPMFileSystemDialog::SaveToSelectedFolder()
{
  const CString path = GetSelectedPath();
  if (path.IsEmpty())
    return;
  const CString folder = CWindowsPathUtils::GetNearestExistingDirectory(path);
  if (!folder.IsEmpty() && document->SaveResults(folder))
    EndDialog(IDOK);
}

void ShowResultFilesDialog(CPMDocument& document, CWnd* parent)
{
  CFileSystem fileSystem(GetOpticmeterSettings());
  // The dialog is declared after the file system it refers to, so it is destroyed first.
  COPMFileSystemDialog dialog(fileSystem, GetOpticmeterSettings(), document, parent);
  dialog.fileExtensions = CPMDocument::GetFileExtensions();
  dialog.DoModal();
}
