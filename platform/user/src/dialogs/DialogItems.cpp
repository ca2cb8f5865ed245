// Dialog items by id: messages, texts, numbers and button checks.
#include <cstdint>
#include <string>

#include "win/codepage.h"
#include "win/user.h"

namespace {

// Reads and changes a dialog's controls by their ids. Each function except CheckRadioButton first
// looks up the item, and on a missing one returns zero or FALSE, leaving the last error from the
// lookup. Numbers pass through the item's text: SetDlgItemInt writes digits that GetDlgItemInt can
// read back with the same signedness. CheckRadioButton instead walks the child windows and sets
// each id in a range.
struct RadioGroup {
  int first;
  int last;
  int check;
};

// The range includes both ends. If the id to check lies outside it, every button in the range is
// cleared. TRUE keeps the enumeration going to the last child.
BOOL CALLBACK CheckInGroup(HWND hwnd, LPARAM lParam)
{
  const auto* group = reinterpret_cast<const RadioGroup*>(lParam);
  int id = GetDlgCtrlID(hwnd);
  if (id >= group->first && id <= group->last)
    SendMessageW(hwnd, BM_SETCHECK, id == group->check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// GetDlgItem sets the last error when there is no such item.
HWND ItemOrError(HWND hDlg, int id) { return GetDlgItem(hDlg, id); }

}  // namespace

extern "C" LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
  HWND item = ItemOrError(hDlg, nIDDlgItem);
  // A missing item gives 0, which the message itself may also answer; the last error helps tell
  // them apart.
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString)
{
  HWND item = ItemOrError(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

extern "C" BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
  HWND item = ItemOrError(hDlg, nIDDlgItem);
  return item ? SetWindowTextA(item, lpString) : FALSE;
}

extern "C" UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax)
{
  HWND item = ItemOrError(hDlg, nIDDlgItem);
  if (!item) {
    // The caller's buffer becomes an empty string, so it does not keep old text when the item is
    // missing.
    if (lpString && cchMax > 0)
      lpString[0] = u'\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

extern "C" UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
  HWND item = ItemOrError(hDlg, nIDDlgItem);
  if (!item) {
    if (lpString && cchMax > 0)
      lpString[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

extern "C" BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
  std::u16string text;
  bool negative = bSigned && static_cast<int>(uValue) < 0;
  // Widened to 64 bits before negating, as the lowest int has no positive counterpart in 32 bits:
  // 0x80000000 signed becomes 2147483648, then "-2147483648".
  uint64_t v = negative ? static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int>(uValue))) : uValue;
  // Runs at least once, so zero gives "0" and not an empty text.
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  if (negative)
    text.insert(text.begin(), u'-');
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// Leading spaces, a sign when signed, then decimal digits up to the first
// other character; no digits or a value out of range fails.
extern "C" UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
  // Cleared at the start, so each early return below reports failure. The returned 0 alone is
  // ambiguous, since "0" is a proper number.
  if (lpTranslated)
    *lpTranslated = FALSE;
  WCHAR buffer[64] = {};
  HWND item = ItemOrError(hDlg, nIDDlgItem);
  if (!item)
    return 0;
  GetWindowTextW(item, buffer, 64);
  const WCHAR* p = buffer;
  while (*p == u' ' || *p == u'\t')
    ++p;
  bool negative = false;
  if (*p == u'-' || *p == u'+') {
    // A minus fails for unsigned reading, while a plus is accepted in both modes.
    if (*p == u'-' && !bSigned)
      return 0;
    negative = *p == u'-';
    ++p;
  }
  if (*p < u'0' || *p > u'9')
    return 0;
  uint64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - u'0');
    // Tested at each digit, so the value stays far below the 64-bit limit however long the text
    // is.
    if (value > 0xFFFFFFFFull)
      return 0;
  }
  if (bSigned) {
    int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    // The sign decides the limit: "-2147483648" passes, "2147483648" fails here but is read when
    // unsigned.
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
      return 0;
    if (lpTranslated)
      *lpTranslated = TRUE;
    return static_cast<UINT>(static_cast<int32_t>(signedValue));
  }
  if (lpTranslated)
    *lpTranslated = TRUE;
  return static_cast<UINT>(value);
}

extern "C" BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
  HWND item = ItemOrError(hDlg, nIDButton);
  if (!item)
    return FALSE;
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
  HWND item = ItemOrError(hDlg, nIDButton);
  // A missing button reads as unchecked.
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RadioGroup group{nIDFirstButton, nIDLastButton, nIDCheckButton};
  // The enumeration finishes before this returns, so the group can live on the stack. It also
  // reaches children of children.
  EnumChildWindows(hDlg, CheckInGroup, reinterpret_cast<LPARAM>(&group));
  return TRUE;
}
