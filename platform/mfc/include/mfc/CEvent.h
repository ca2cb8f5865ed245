// An event, auto-reset unless manualReset; named events are shared by all
// processes of the machine.
#pragma once

#include "mfc/CSyncObject.h"

class CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)

public:
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCTSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES attributes = nullptr);

  BOOL SetEvent();
  BOOL PulseEvent();
  BOOL ResetEvent();
  BOOL Unlock() override;
};
