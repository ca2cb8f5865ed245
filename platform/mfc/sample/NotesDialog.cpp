/*
 * Edits one UTF-8 text file in a dialog control. Opening, dropping and the start file all lead to
 * Load, while the Save button and the question on closing lead to Store. Both set m_file and clear
 * m_modified on success, and a change notification sets m_modified again. OK and Cancel both pass
 * through MayClose, which decides from that flag whether to ask.
 */
#include "NotesDialog.h"

#include <string>
#include <vector>

#include "resource.h"
#include "win/commdlg.h"
#include "win/shellapi.h"

BEGIN_MESSAGE_MAP(CNotesDialog, CDialog)
ON_BN_CLICKED(IDC_OPEN, &CNotesDialog::OnOpen)
ON_BN_CLICKED(IDC_SAVE, &CNotesDialog::OnSave)
ON_BN_CLICKED(IDC_ABOUT, &CNotesDialog::OnAbout)
ON_EN_CHANGE(IDC_NOTE, &CNotesDialog::OnNoteChange)
ON_MESSAGE(WM_DROPFILES, &CNotesDialog::OnDropFiles)
END_MESSAGE_MAP()

namespace {

CString LoadText(UINT id)
{
  CString s;
  s.LoadString(id);
  return s;
}

// "description|patterns|..." as the common dialogs take it: NUL-separated.
std::u16string FilterOf(const CString& text)
{
  std::u16string filter(static_cast<LPCTSTR>(text));
  for (char16_t& c : filter)
    if (c == u'|')
      c = u'\0';
  // The list must end in two nulls. This adds one, and the string's own terminator follows it.
  filter.push_back(u'\0');
  return filter;
}

// Runs the open or save dialog; the chosen file, empty when cancelled.
CString AskFile(HWND owner, bool save, const CString& current)
{
  WCHAR file[MAX_PATH] = {};
  // Offers the current name as the starting choice. The copy is cut to MAX_PATH - 1 characters and
  // null-terminated, as the dialog needs.
  lstrcpynW(file, current, MAX_PATH);
  // Kept in a local because ofn holds a bare pointer into it until the dialog returns.
  std::u16string filter = FilterOf(LoadText(IDS_FILTER));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"txt";
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  return ok ? CString(file) : CString();
}

}  // namespace

CNotesDialog::CNotesDialog() : CDialog(IDD_NOTES) {}

BOOL CNotesDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  DragAcceptFiles(m_hWnd, TRUE);
  // The control exists once the base class has run, so the start file can be loaded here. It must
  // have been set before DoModal.
  if (!m_startFile.IsEmpty())
    Load(m_startFile);
  return TRUE;
}

void CNotesDialog::ShowStatus(const CString& text) { SetDlgItemText(IDC_STATUS, text); }

bool CNotesDialog::Load(const CString& file)
{
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    AfxMessageBox(u"The file " + file + u" cannot be read.", MB_OK | MB_ICONERROR);
    return false;
  }
  std::vector<char> bytes(GetFileSize(h, nullptr));
  DWORD read = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(h);
  // The first call counts the UTF-16 units and the second fills the buffer. The length is the
  // number of bytes read, so the data needs no terminating null.
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(read), nullptr, 0);
  std::u16string text(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(read), text.data(), n);
  // Setting the text sends EN_CHANGE before the call returns. The flag makes OnNoteChange ignore
  // it, or a freshly opened file would count as changed.
  m_filling = true;
  SetDlgItemText(IDC_NOTE, text.c_str());
  m_filling = false;
  m_file = file;
  m_modified = false;
  ShowStatus(u"Opened " + file);
  return true;
}

bool CNotesDialog::Store(const CString& file)
{
  CString text;
  GetDlgItemText(IDC_NOTE, text);
  // Measures first, then converts. The explicit length leaves the terminating null out of the
  // file.
  int n = WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), bytes.data(), n, nullptr, nullptr);
  // CREATE_ALWAYS empties an existing file as it is opened, before the new text is written.
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // A short write counts as a failure too, so the byte count is compared as well as the result.
  bool ok = h != INVALID_HANDLE_VALUE &&
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);
  // On failure m_file and m_modified stay as they were, so closing still asks about the unsaved
  // text.
  if (!ok) {
    AfxMessageBox(u"The file " + file + u" cannot be written.", MB_OK | MB_ICONERROR);
    return false;
  }
  m_file = file;
  m_modified = false;
  ShowStatus(u"Saved " + file);
  return true;
}

void CNotesDialog::OnOpen()
{
  CString file = AskFile(m_hWnd, false, CString());
  if (!file.IsEmpty())
    Load(file);
}

void CNotesDialog::OnSave()
{
  CString file = AskFile(m_hWnd, true, m_file);
  if (!file.IsEmpty())
    Store(file);
}

void CNotesDialog::OnAbout() { AfxMessageBox(LoadText(IDS_ABOUT), MB_OK | MB_ICONINFORMATION); }

void CNotesDialog::OnNoteChange()
{
  if (m_filling)
    return;
  m_modified = true;
  ShowStatus(m_file.IsEmpty() ? CString(u"Changed") : u"Changed " + m_file);
}

LRESULT CNotesDialog::OnDropFiles(WPARAM wParam, LPARAM)
{
  auto drop = reinterpret_cast<HDROP>(wParam);
  WCHAR name[MAX_PATH] = {};
  // Index 0xFFFFFFFF asks for the number of files dropped. Of several files, the one at index 0 is
  // opened.
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0 && DragQueryFileW(drop, 0, name, MAX_PATH) > 0)
    Load(name);
  // Frees the memory of the drop, so it comes after the last query.
  DragFinish(drop);
  return 0;
}

bool CNotesDialog::MayClose()
{
  if (!m_modified)
    return true;
  switch (AfxMessageBox(LoadText(IDS_SAVE_QUESTION), MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES: {
    CString file = AskFile(m_hWnd, true, m_file);
    // Cancelling the file dialog or failing to write returns false, which keeps the dialog and its
    // text open.
    return !file.IsEmpty() && Store(file);
  }
  case IDNO:
    return true;
  // Cancel, or a message box that could not be shown, keeps the dialog open.
  default:
    return false;
  }
}

void CNotesDialog::OnOK()
{
  if (MayClose())
    CDialog::OnOK();
}

void CNotesDialog::OnCancel()
{
  if (MayClose())
    CDialog::OnCancel();
}
