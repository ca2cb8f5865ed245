// Data exchange between a window's controls and its members: DoDataExchange
// lists DDX_ calls, UpdateData runs them in one direction. A field whose
// text does not parse tells the user, gets the focus back, and stops the
// exchange (CUserException; UpdateData then answers FALSE).
#pragma once

#include "mfc/CString.h"
#include "win/user.h"

class CWnd;

class CDataExchange {
public:
  BOOL m_bSaveAndValidate;  // TRUE: controls -> members
  CWnd* m_pDlgWnd;

  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  // The control of the id (the last one handled, for Fail); a missing
  // control stops the exchange.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus on the last control (selecting an edit's text) and stops.
  [[noreturn]] void Fail();

private:
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

// Binds the control of the id to the object (subclassing it) once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
// Check box state: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Index of the checked radio button of the group that starts at nIDC
// (-1: none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
