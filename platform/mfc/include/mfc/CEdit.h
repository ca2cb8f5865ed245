// An "Edit" control.
#pragma once

#include "mfc/CWnd.h"

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

public:
  CEdit() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Both ends share one DWORD, the start in the low word and the end in the high: 5 to 9 reads
  // 0x00090005. Positions above 65535 do not fit; the form with two ints has room for them.
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  // 0 and -1 select all the text; a start of -1 drops the selection.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  int GetLineCount() const;
  int LineLength(int nLine = -1) const;
  int LineIndex(int nLine = -1) const;
  int LineFromChar(int nIndex = -1) const;
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  BOOL CanUndo() const;
  BOOL Undo();
  void EmptyUndoBuffer();
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  void SetPasswordChar(TCHAR ch);
  TCHAR GetPasswordChar() const;
};
