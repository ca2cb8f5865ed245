/*
 * Asks whether a missing autosave folder should be created, and creates it on request.
 */
#include "appcore/AutoSaveFolderQuestion.h"

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/OtherParametersResources.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"
#include "devui/WindowsPathUtils.h"

bool OfferToCreateAutoSaveFolder(CCEMorvikReflectConfig& config, const CString& folder)
{
  // Switched off first, so a refusal or a failed creation leaves autosaving off; only success
  // switches it on again.
  config.SetAutoSavingEnabled(false);
  if (!AskQuestionById(IDS_AS_FOLDER_QUESTION, 0, IDS_AS_FOLDER_CREATE, IDS_AS_FOLDER_SWITCH_OFF))
    return false;
  if (!CWindowsPathUtils::CreateDirectoryRecursively(folder)) {
    ShowMessageById(IDS_AS_FOLDER_FAILED, CWnd::GetFocus());
    return false;
  }
  config.SetAutoSavingEnabled(true);
  return true;
}
