// A dialog of the class library, from a template in the resource module
// (by id or name) or in memory. DoModal runs it in the library's own modal
// loop (so PreTranslateMessage sees its messages) with the owner disabled,
// and returns what EndDialog was given (-1 when it could not be made);
// Create makes it modeless. OnInitDialog runs the data exchange into the
// controls; OnOK validates and takes it back before ending with IDOK.
#pragma once

#include "mfc/CWnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
  // DoModal then runs this template.
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);

  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;

  LPCTSTR m_lpszTemplateName = nullptr;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
  UINT m_nIDHelp = 0;

protected:
  // Runs before the data exchange of OnInitDialog.
  virtual void PreInitDialog() {}
  // Makes the window from the template (modal loop state set up).
  BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  void CenterIfLeftInPlace(const RECT& before, DWORD styleBefore);

  DECLARE_MESSAGE_MAP()

  friend class CDialogBar;
};

// The template of that name or id in the module (RT_DIALOG), or null.
LPCDLGTEMPLATE AfxLoadDialogTemplate(HINSTANCE hInst, LPCTSTR lpszTemplateName);
