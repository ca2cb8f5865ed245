/*
 * Lets the user pick a language library from a list and derives a language name from a library's
 * file name. The dialog fills its list when it opens; confirming stores the chosen entry in
 * library before the dialog ends, so callers read it after IDOK.
 */
#include "LanguageSelect.h"

#include "CEMorvikReflect.h"
#include "FatalAssertion.h"
#include "FontCreator.h"
#include "Message.h"
#include "UnicodeUtils.h"

namespace {
constexpr const char* kAssertSource = "LanguageSelect";
}

// Takes what stands between the first underscore and the next dot: "Texts_de.dll" has them at 5
// and 8, so Mid(6, 2) gives "de". Without a dot the rest is taken, without an underscore nothing.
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
    libraries = CCEMorvikReflectApp::GetLanguageLibraries();
  for (const std::string& name : libraries)
    list.AddString(CString(Utf8ToWideString(name).c_str()));
  list.SendMessage(WM_LBUTTONDOWN, 0, 0);
  list.SendMessage(WM_LBUTTONUP, 0, 0);
  list.SetCurSel(1);
  CString title;
  FATAL_ASSERT(title.LoadString(IDS_LANG_DIALOG_TITLE));
  SetWindowText(title);
  // Set last, so the shortcut keys do nothing until the dialog is complete.
  keysActive = true;
  return TRUE;
}

BOOL CLanguageSelect::PreTranslateMessage(MSG* pMsg)
{
  // Caught before the base class and the list see them, so Space confirms here.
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
  // No selection gives a negative index; the text stays empty and is refused below.
  const int selected = list.GetCurSel();
  CString text;
  if (selected >= 0)
    list.GetText(selected, text);
  // Without a library the next start could not load its texts.
  if (text.IsEmpty()) {
    CString message;
    message.LoadString(IDS_NO_LANGUAGE_LIBRARY);
    ShowMessageBoxEx(message, CString(), 0, this, true);
    // The keys must reach the list again, or the dialog could not be left.
    list.SetFocus();
    return;
  }
  library = text;
  EndDialog(IDOK);
}

void CLanguageSelect::OnCancel() { EndDialog(IDCANCEL); }
