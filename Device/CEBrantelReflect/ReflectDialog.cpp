/*
 * Keeps the file name in the battery bar current and closes the dialog on F9.
 */
#include "ReflectDialog.h"

#include "ApplicationMembers.h"
#include "CEMorvikReflectDoc.h"
#include "WindowsPathUtils.h"

IMPLEMENT_DYNAMIC(CReflectDialog, CBaseDialog)

void CReflectDialog::UpdateCaption()
{
  CCEMorvikReflectDoc& doc = GetAppDocument();
  if (GetBatteryBar().m_hWnd == nullptr)
    return;
  const CRefList& refs = doc.refsList;
  if (refs.GetRefCount() == 0)
    SetBatteryBarFileName(u"No files");
  else
    SetBatteryBarFileName(CWindowsPathUtils::GetFileName(refs.GetActiveRef().fileName));
}

BOOL CReflectDialog::PreTranslateMessage(MSG* pMsg)
{
  // The base class sees the message first, but F9 ends the dialog with IDCANCEL whether or not the
  // base handled it.
  const BOOL handled = CBaseDialog::PreTranslateMessage(pMsg);
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  return handled;
}
