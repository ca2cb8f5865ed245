/*
 * Routes messages and commands to handlers through tables of entries, chained from a class to its
 * base. OnCmdMsg turns a command into a search key, DispatchEntries runs the matching handlers
 * until one accepts, and FindMessageEntry walks the chain, trying the entries of a derived class
 * before those of its base.
 */
#include "mfc/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
  // The end of the chain: a lone end marker and no base map.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

bool Matches(const AFX_MSGMAP_ENTRY& e, UINT nMessage, UINT nCode, UINT nID, UINT_PTR nSig)
{
  if (e.nMessage != nMessage || e.nCode != nCode)
    return false;
  // An nSig of zero accepts entries of any signature.
  if (nSig != 0 && e.nSig != nSig)
    return false;
  // Window messages match without ids; commands and notifications by range.
  if (e.nSig == AfxSig_msg || e.nSig == AfxSig_reflect || e.nSig == AfxSig_thread)
    return true;
  // Both ends count: an entry for 100 to 105 takes 105 but not 106.
  return nID >= e.nID && nID <= e.nLastID;
}

}  // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode, UINT nID,
                                                     UINT_PTR nSig, const AFX_MSGMAP_ENTRY* after)
{
  // To resume, the walk starts over at the first map and skips entries up to and including after,
  // then goes on, into base maps if need be. If after is not in the chain, the result is null.
  bool skipping = after != nullptr;
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (skipping) {
        if (e == after)
          skipping = false;
        continue;
      }
      if (Matches(*e, nMessage, nCode, nID, nSig))
        return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::DispatchEntries(UINT nMessage, UINT nCode, UINT nID, UINT_PTR nSig, AFX_MSGCALL& call)
{
  // An _EX handler that answers FALSE hands the message to the next entry.
  const AFX_MSGMAP* map = GetMessageMap();
  for (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map, nMessage, nCode, nID, nSig); e != nullptr;
       e = FindMessageEntry(map, nMessage, nCode, nID, nSig, e)) {
    call.nID = nID;
    if (e->pfn(this, call))
      return TRUE;
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
  UINT code = static_cast<UINT>(nCode);
  // The signature keeps update handlers apart from command handlers.
  UINT_PTR sig = code == CN_UPDATE_COMMAND_UI ? AfxSig_cmdui : AfxSig_cmd;
  // With handler information asked for, only tell whether a handler exists.
  if (pHandlerInfo != nullptr)
    return FindMessageEntry(GetMessageMap(), WM_COMMAND, code, nID, sig) != nullptr;
  AFX_MSGCALL call{WM_COMMAND, 0, 0, 0, nID, pExtra};
  return DispatchEntries(WM_COMMAND, code, nID, sig, call);
}
