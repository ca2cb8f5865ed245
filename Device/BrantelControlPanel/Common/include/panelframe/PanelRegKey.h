// A registry key of the control-panel settings: reads that fall back to
// defaults, writes that report success, and sub-key enumeration.
#pragma once

#include <afxwin.h>

#include <vector>

#include "win/registry.h"

class CPanelRegKey {
public:
  CPanelRegKey() = default;
  ~CPanelRegKey() { Close(); }
  CPanelRegKey(const CPanelRegKey&) = delete;
  CPanelRegKey& operator=(const CPanelRegKey&) = delete;

  // Creates or opens with full access.
  bool Create(HKEY root, LPCTSTR subKey);
  // Opens for reading; a failure leaves the key closed.
  void Open(HKEY root, LPCTSTR subKey);
  void Close();
  bool IsOpen() const { return key_ != nullptr; }
  HKEY Handle() const { return key_; }

  // 0 while closed; the default for a missing or unreadable value.
  DWORD ReadDword(LPCTSTR name, DWORD defaultValue);
  // Null while closed, for a missing or empty value or a failed read; the
  // text stays valid until the next read or Close.
  LPCTSTR ReadString(LPCTSTR name);
  // Into the caller's buffer of `characters` characters, NUL-terminated.
  bool ReadStringInto(LPCTSTR name, LPTSTR buffer, DWORD characters);
  bool WriteDword(LPCTSTR name, DWORD value);
  bool DeleteValue(LPCTSTR name);
  // The name of the next sub-key; false at the end or on an error.
  bool NextSubkey(LPTSTR buffer, DWORD characters);

private:
  HKEY key_ = nullptr;
  DWORD nextSubkey_ = 0;
  std::vector<TCHAR> value_;
};
