// A button shown as a web link: its text underlined in the link colour,
// opening its address (SetURL; the text when none is set) with the shell's
// "open" verb when clicked. The dialog's control is subclassed and made
// owner-drawn.
#pragma once

#include "mfc/CButton.h"
#include "mfc/CString.h"

class CMFCLinkCtrl : public CButton {
  DECLARE_DYNAMIC(CMFCLinkCtrl)

public:
  void SetURL(LPCTSTR lpszURL) { m_url = lpszURL; }
  CString GetURL() const { return m_url; }
  // Makes a subclassed button owner-drawn.
  void SizeToContent();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
  CString m_url;
};
