/*
 * Lets the user pick a language library and leaves the chosen file name in library. The list shows
 * the title found inside each library, while listed keeps the matching file names. Space and
 * Escape are caught before the controls see them, and the dialog closes with IDOK only when a file
 * was chosen.
 */
#include "appcore/LanguageSelect.h"

#include <windows.h>

#include <string>

#include "appcore/ReflectApplication.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/UnicodeUtils.h"

namespace {
constexpr const char* kAssertSource = "LanguageSelect";
}

CString LanguageNameOfLibrary(const CString& folder, const CString& file)
{
  HMODULE module = LoadLibraryW(folder + file);
  if (module == nullptr)
    return file;
  const char16_t* text = nullptr;
  // With a buffer size of 0 LoadStringW returns a pointer into the module's own resource, not
  // null-terminated. The text must therefore be copied by length before FreeLibrary.
  const int length = LoadStringW(module, IDS_LANGUAGE_TITLE, reinterpret_cast<LPWSTR>(&text), 0);
  const CString name = length > 0 ? CString(std::u16string(text, static_cast<size_t>(length)).c_str()) : file;
  FreeLibrary(module);
  return name;
}

// Takes what lies between the first underscore and the next dot: x_en.dll gives en, x_en also
// gives en, and a name without an underscore gives an empty text.
CString ReportLanguageOfLibrary(const CString& library)
{
  const int underscore = library.Find(u'_');
  if (underscore < 0)
    return CString();
  const int dot = library.Find(u'.', underscore + 1);
  const int end = dot < 0 ? library.GetLength() : dot;
  return library.Mid(underscore + 1, end - underscore - 1);
}

IMPLEMENT_DYNAMIC(CLanguageSelect, CKeyboardControlledDialog)

CLanguageSelect::CLanguageSelect(CWnd* parent) : CKeyboardControlledDialog(IDD, parent) {}

CLanguageSelect::~CLanguageSelect() = default;

BOOL CLanguageSelect::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  CreateCommonFont(font, 14, 400);
  SetFont(&font);
  SetDlgItemText(IDOK, u"OK (Enter)");
  list.SubclassDlgItem(IDC_LANGUAGE_LIST, this);
  if (!librariesGiven)
    libraries = CReflectApplication::GetLanguageLibraries();
  const CString folder = CReflectApplication::GetAppPath();
  for (const std::string& name : libraries) {
    const CString file(Utf8ToWideString(name).c_str());
    const int index = list.AddString(LanguageNameOfLibrary(folder, file));
    // The item carries its index into listed, so the choice stays right even if the list box
    // orders entries differently.
    list.SetItemData(index, static_cast<DWORD_PTR>(listed.size()));
    listed.push_back(file);
  }
  list.SendMessage(WM_LBUTTONDOWN, 0, 0);
  list.SendMessage(WM_LBUTTONUP, 0, 0);
  // The second entry is preselected; with one entry an index past the end
  // would take the click's choice away and leave nothing to confirm.
  if (list.GetCount() > 1)
    list.SetCurSel(1);
  CString title;
  FATAL_ASSERT(title.LoadString(IDS_LANG_DIALOG_TITLE));
  SetWindowText(title);
  // Set last, so keys arriving during the setup above take the base class path.
  keysActive = true;
  return TRUE;
}

BOOL CLanguageSelect::PreTranslateMessage(MSG* pMsg)
{
  if (keysActive && pMsg->message == WM_KEYDOWN) {
    if (pMsg->wParam == VK_ESCAPE) {
      OnCancel();
      return TRUE;
    }
    if (pMsg->wParam == VK_SPACE) {
      OnOK();
      return TRUE;
    }
  }
  return CKeyboardControlledDialog::PreTranslateMessage(pMsg);
}

void CLanguageSelect::OnOK()
{
  const int selected = list.GetCurSel();
  CString text;
  if (selected >= 0) {
    const size_t at = static_cast<size_t>(list.GetItemData(selected));
    // Also rejects the error value of GetItemData, which becomes a huge index here.
    if (at < listed.size())
      text = listed[at];
  }
  // Without a library the next start could not load its texts.
  if (text.IsEmpty()) {
    CString message;
    message.LoadString(IDS_NO_LANGUAGE_LIBRARY);
    ShowMessageBoxEx(message, CString(), 0, this, true);
    // The keys must reach the list again, or the dialog could not be left.
    list.SetFocus();
    return;
  }
  // Written only on a confirmed choice; cancelling leaves it as it was.
  library = text;
  EndDialog(IDOK);
}

void CLanguageSelect::OnCancel() { EndDialog(IDCANCEL); }
