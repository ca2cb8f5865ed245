/*
 * Switches the remote control settings. Enabling turns them on only while the message box call
 * runs, then turns them off and signals a named event.
 */
#include "appcore/RemoteControl.h"

#include <windows.h>

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CoreResources.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"

namespace {
constexpr DWORD kUnloadWaitMs = 1000;
}  // namespace

void EnableRemoteControl(CCEMorvikReflectConfig& config, bool enable)
{
  config.EnableRemoteControl(enable);
  config.SetAllowRemoteConnect(enable);
  if (!enable)
    return;
  ShowMessageBoxEx(LoadResourceString(IDS_REMOTE_WAITING), CString(u"Waiting"), 0, CWnd::GetForegroundWindow(), true);
  config.EnableRemoteControl(false);
  config.SetAllowRemoteConnect(false);
  HANDLE unload = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"rapiextUnloadEvent");
  // The event is only opened, not created; without it there is nobody to signal.
  if (unload == nullptr)
    return;
  SetEvent(unload);
  // The pause gives a waiting process time to notice the event before it is reset.
  Sleep(kUnloadWaitMs);
  ResetEvent(unload);
  CloseHandle(unload);
}
