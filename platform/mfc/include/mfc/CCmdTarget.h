// The base of every class that handles messages and commands: it owns the
// message-map lookup (OnCmdMsg) that windows, threads and the application
// share.
#pragma once

#include "mfc/CObject.h"
#include "mfc/MessageMap.h"

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Routes a command (nCode CN_COMMAND or a control notification code),
  // a command-enabling request (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI)
  // or, with pHandlerInfo null, runs the first matching entry of the map.
  // TRUE when an entry handled it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  // The first entry of the class's map chain (most derived first) for the
  // message, code and id, or nullptr.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID,
                                                  UINT_PTR nSig = 0, const AFX_MSGMAP_ENTRY* after = nullptr);

protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // Runs the entries of `map` for (nMessage, nCode, nID) in order until one
  // handles it; TRUE and the handler's result in call.result when one did.
  BOOL DispatchEntries(UINT nMessage, UINT nCode, UINT nID, UINT_PTR nSig, AFX_MSGCALL& call);
};
