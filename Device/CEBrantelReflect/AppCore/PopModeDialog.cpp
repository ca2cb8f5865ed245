/*
 * Plain dialog class whose constructor passes its template and parent to CDialog.
 */
#include "appcore/PopModeDialog.h"

IMPLEMENT_DYNAMIC(CPopModeDialog, CDialog)

CPopModeDialog::CPopModeDialog(CWnd* parent) : CDialog(IDD, parent) {}

CPopModeDialog::~CPopModeDialog() = default;
