/*
 * Moves values between dialog controls and variables, in the direction given by
 * m_bSaveAndValidate: TRUE reads the control, FALSE writes it. The DDX_ functions look the control
 * up through PrepareCtrl or PrepareEditCtrl, which also remember it as the last one. When typed
 * text is not an acceptable number, they show a message and call Fail, which puts the focus on the
 * remembered control and leaves by exception. The assignment after Fail is then not reached, and
 * the variable keeps its old value.
 */
#include "mfc/CDataExchange.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mfc/AfxMessageBox.h"
#include "mfc/CUserException.h"
#include "mfc/CWnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
  HWND hWnd = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  if (hWnd == nullptr)
    AfxThrowUserException();  // no such control: nothing to exchange
  m_hWndLastControl = hWnd;
  m_bEditLastControl = FALSE;
  return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
  HWND hWnd = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which resets it to FALSE.
  m_bEditLastControl = TRUE;
  return hWnd;
}

// Does not return, since each path ends in an exception. While saving, it first focuses the last
// control and, for an edit control, selects its text so that typing replaces the wrong entry.
void CDataExchange::Fail()
{
  if (!m_bSaveAndValidate)
    AfxThrowUserException();
  if (m_hWndLastControl != nullptr) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl)
      ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

// Only sets a new text, so an unchanged control does not flicker.
void SetTextIfChanged(HWND hWnd, LPCTSTR text)
{
  CWnd wrapper(hWnd);
  CString old;
  wrapper.GetWindowText(old);
  // The wrapper only borrows the window, so the handle is taken out before the destructor runs.
  // TextOf does the same.
  wrapper.m_hWnd = nullptr;
  if (old != text)
    ::SetWindowTextW(hWnd, text);
}

CString TextOf(HWND hWnd)
{
  CWnd wrapper(hWnd);
  CString text;
  wrapper.GetWindowText(text);
  wrapper.m_hWnd = nullptr;
  return text;
}

CString Ascii(const char* text) { return CString(text); }

// The text as ASCII when it is only ASCII (digits, signs, exponents).
bool Narrow(const CString& text, std::string& out)
{
  out.clear();
  for (int i = 0; i < text.GetLength(); ++i) {
    TCHAR c = text[i];
    // Other characters must stop here, because the cast keeps just the low byte: U+0131 would turn
    // into 0x31, the digit 1.
    if (c > 0x7F)
      return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// Lets blanks follow a number but nothing else: "12 " passes and "12x" does not.
bool TrailingBlank(const char* end)
{
  while (*end == ' ' || *end == '\t')
    ++end;
  return *end == 0;
}

// A whole number with blanks around it, in [low, high].
bool ParseInteger(const CString& text, long long low, long long high, long long& value)
{
  std::string s;
  if (!Narrow(text, s))
    return false;
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t')
    ++p;
  // Empty or blank text is an error and does not count as zero.
  if (*p == 0)
    return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an old ERANGE
  // would reject a good number.
  errno = 0;
  long long v = strtoll(p, &end, 10);
  if (end == p || errno == ERANGE || !TrailingBlank(end))
    return false;
  // For a BYTE, 256 parses well but is refused here; the cast in ExchangeInteger would make it 0.
  if (v < low || v > high)
    return false;
  value = v;
  return true;
}

bool ParseReal(const CString& text, double& value)
{
  std::string s;
  if (!Narrow(text, s))
    return false;
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t')
    ++p;
  if (*p == 0)
    return false;
  char* end = nullptr;
  errno = 0;
  double v = strtod(p, &end);
  if (end == p || !TrailingBlank(end))
    return false;
  value = v;
  return true;
}

constexpr const TCHAR* kEnterInteger = u"Please enter an integer.";
constexpr const TCHAR* kEnterPositive = u"Please enter a positive integer.";
constexpr const TCHAR* kEnterNumber = u"Please enter a number.";

// The range does the checking, while isSigned picks the message and the print format.
template <typename T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long low, long long high, bool isSigned)
{
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseInteger(TextOf(hWnd), low, high, v)) {
      AfxMessageBox(isSigned ? kEnterInteger : kEnterPositive, MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = static_cast<T>(v);
  } else {
    // The longest 64-bit number takes 20 characters with its sign, plus the null.
    char buffer[32];
    if (isSigned)
      snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    else
      snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    SetTextIfChanged(hWnd, Ascii(buffer));
  }
}

}  // namespace

// Ignores the direction: the first exchange binds the object to the control, and later ones find
// m_hWnd set.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
  if (rControl.m_hWnd != nullptr)
    return;  // bound already
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWnd))
    AfxThrowUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = TextOf(hWnd);
  else
    SetTextIfChanged(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX, true); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeInteger(pDX, nIDC, value, 0, UINT_MAX, false); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
  ExchangeInteger(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, true);
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { ExchangeInteger(pDX, nIDC, value, 0, 255, false); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseReal(TextOf(hWnd), v)) {
      AfxMessageBox(kEnterNumber, MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = v;
  } else {
    char buffer[64];
    // DBL_DIG is 15 significant digits, so 0.1 is shown as 0.1 and not with the digits of its
    // binary rounding.
    snprintf(buffer, sizeof buffer, "%.*g", DBL_DIG, value);
    SetTextIfChanged(hWnd, Ascii(buffer));
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    // Parsed as a double and then limited, so 1e39, too large for a float, is refused before the
    // cast.
    if (!ParseReal(TextOf(hWnd), v) || v > FLT_MAX || v < -FLT_MAX) {
      AfxMessageBox(kEnterNumber, MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = static_cast<float>(v);
  } else {
    char buffer[64];
    // With the 6 digits of FLT_DIG, 0.1f shows as 0.1, although as a double it is about
    // 0.1000000015.
    snprintf(buffer, sizeof buffer, "%.*g", FLT_DIG, static_cast<double>(value));
    SetTextIfChanged(hWnd, Ascii(buffer));
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(hWnd, BM_GETCHECK, 0, 0));
  } else {
    // The caller's variable is corrected too: a 7 is sent as 0 and stays 0.
    if (value < 0 || value > 2)
      value = 0;  // not a check state: unchecked
    ::SendMessageW(hWnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// Maps a group to one index that counts radio buttons only: with a radio button, a label and a
// second radio button, checking the second gives 1. Reading gives -1 when none is checked, and
// writing -1 clears the group.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& index)
{
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = -1;
  // The group runs from nIDC to the next control with WS_GROUP.
  int i = 0;
  for (HWND at = hWnd; at != nullptr; at = ::GetWindow(at, GW_HWNDNEXT)) {
    // The first control is exempt, as it normally carries WS_GROUP itself and would end the walk
    // at once.
    if (at != hWnd && (::GetWindowLongW(at, GWL_STYLE) & WS_GROUP))
      break;
    if (!(::SendMessageW(at, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
      continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageW(at, BM_GETCHECK, 0, 0) == BST_CHECKED)
        index = i;
    } else {
      ::SendMessageW(at, BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++i;
  }
}

// No selection is -1 both ways: CB_GETCURSEL answers CB_ERR, and setting -1 clears the box.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(hWnd, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Reads the text of the box itself, which may have been typed and need not be in the list.
    value = TextOf(hWnd);
  } else {
    // The first item that starts with the text, else the text itself.
    LRESULT found = ::SendMessageW(hWnd, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    if (found == CB_ERR)
      SetTextIfChanged(hWnd, value);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(hWnd, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Emptied first, so that no selection or a failed length query yields an empty string and not
    // the old value.
    value.Empty();
    LRESULT sel = ::SendMessageW(hWnd, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
      return;
    LRESULT length = ::SendMessageW(hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (length == LB_ERR)
      return;
    // GetBuffer leaves room for the null beyond length, which LB_GETTEXT writes as well.
    LPTSTR buffer = value.GetBuffer(static_cast<int>(length));
    ::SendMessageW(hWnd, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buffer));
    value.ReleaseBuffer(static_cast<int>(length));
  } else {
    ::SendMessageW(hWnd, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
  }
}
