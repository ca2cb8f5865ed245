/*
 * Runs a bar of menu keys. keysStorage owns the keys, while currentKeys only points at those
 * placed in the slots. AddKey stores a key and creates its hidden button; SetKeys and the replace
 * methods then put stored keys into slots and arrange the bar. A click arrives in OnKeyCommand as
 * a button id and PressKey takes a slot number, but both end in NotifyKeyPressed, which tells the
 * parent the key's command.
 */
#include "devui/MenuCtrl.h"

#include <algorithm>

#include "devui/BitmapMenuKey.h"
#include "devui/FatalAssertion.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "MenuCtrl";
constexpr UINT kBlankKeyCommand = IDB_MENU_KEY;
}  // namespace

IMPLEMENT_DYNAMIC(CMenuCtrl, CStatic)

BEGIN_MESSAGE_MAP(CMenuCtrl, CStatic)
ON_CONTROL_RANGE(0, 1, 0xFFFF, &CMenuCtrl::OnKeyCommand)
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CMenuCtrl::~CMenuCtrl()
{
  // The key windows go before the objects behind them.
  for (auto& key : keysStorage)
    if (key->m_hWnd != nullptr)
      key->DestroyWindow();
  keysStorage.clear();
}

void CMenuCtrl::PreSubclassWindow()
{
  CStatic::PreSubclassWindow();
  // Blank keys fill the slots first, because ArrangeKeys requires a key in slot 0.
  for (size_t slot = 0; slot < keysNum; ++slot) {
    CMenuKey* key = AddKey(std::make_unique<CBitmapMenuKey>(kBlankKeyCommand, IDB_MENU_KEY));
    currentKeys[slot] = key;
  }
  SetWindowText(u"");
  if (GetExStyle() & WS_EX_CLIENTEDGE) {
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    // Windows caches the frame, so the removed edge takes effect only with SWP_FRAMECHANGED.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  ArrangeKeys();
}

CMenuKey* CMenuCtrl::AddKey(std::unique_ptr<CMenuKey> key)
{
  FATAL_ASSERT(key.get() && "Key shouldn't be null");
  // Taken before the move, which leaves key empty. The caller gets a plain pointer, and ownership
  // stays with keysStorage.
  CMenuKey* raw = key.get();
  keysStorage.push_back(std::move(key));
  CreateKeyWindow(*raw);
  return raw;
}

void CMenuCtrl::CreateKeyWindow(CMenuKey& key)
{
  const BOOL creationRes = key.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this, nextKeyId_);
  FATAL_ASSERT(creationRes && "Can't create WinAPI button");
  // Ids must advance in step with keysStorage, because OnKeyCommand turns an id back into an
  // index: baseKeyId + 5 is the sixth stored key.
  ++nextKeyId_;
  // The key stays hidden until it is in a slot and ArrangeKeys shows it.
  key.ShowWindow(SW_HIDE);
}

bool CMenuCtrl::KeyInCurrents(const CMenuKey* key) const
{
  return key != nullptr && std::find(currentKeys.begin(), currentKeys.end(), key) != currentKeys.end();
}

bool CMenuCtrl::KeyInStorage(const CMenuKey* key) const
{
  return std::any_of(keysStorage.begin(), keysStorage.end(), [key](const auto& stored) { return stored.get() == key; });
}

// Relies on overlay resource ids that follow each other in slot order: slot 2 uses
// IDB_SLOT_OVERLAY_F1 + 2.
UINT CMenuCtrl::GetSlotOverlayId(size_t keyIndex)
{
  FATAL_ASSERT(keyIndex < keysNum);
  return IDB_SLOT_OVERLAY_F1 + static_cast<UINT>(keyIndex);
}

void CMenuCtrl::PutIntoSlot(size_t slot, CMenuKey* key)
{
  CMenuKey* old = currentKeys[slot];
  // The new key goes in before the old one is looked up, so KeyInCurrents finds the old key only
  // if another slot still uses it; in that case it must stay visible.
  currentKeys[slot] = key;
  key->SetOverlayBitmap(GetSlotOverlayId(slot));
  if (old != nullptr && old != key && !KeyInCurrents(old))
    old->ShowWindow(SW_HIDE);
}

// A null entry, or a list shorter than the bar, leaves the slot's present key in place.
void CMenuCtrl::SetKeys(const MenuKeys& keys)
{
  for (size_t slot = 0; slot < keysNum && slot < keys.size(); ++slot)
    if (keys[slot] != nullptr)
      PutIntoSlot(slot, keys[slot]);
  ArrangeKeys();
}

// When the old key sits in several slots, only the first is replaced.
void CMenuCtrl::ReplaceKey(CMenuKey* oldKey, CMenuKey* newKey)
{
  FATAL_ASSERT(KeyInCurrents(oldKey) && "Old key should be in current keys list");
  const size_t oldKeyIndex =
      static_cast<size_t>(std::find(currentKeys.begin(), currentKeys.end(), oldKey) - currentKeys.begin());
  FATAL_ASSERT(oldKeyIndex < GetCurrKeysNum());
  ReplaceKeyAt(oldKeyIndex, newKey);
}

// The new key must have gone through AddKey, which gives it a window and an owner.
void CMenuCtrl::ReplaceKeyAt(size_t oldKeyIndex, CMenuKey* newKey)
{
  FATAL_ASSERT(oldKeyIndex < keysNum);
  FATAL_ASSERT(newKey);
  FATAL_ASSERT(KeyInStorage(newKey) && "Key should be owned by this instance of CMenuCtrl");
  PutIntoSlot(oldKeyIndex, newKey);
  ArrangeKeys();
}

void CMenuCtrl::PressKey(size_t keyIndex)
{
  FATAL_ASSERT_TEXT(keyIndex < keysNum, "keyIndex < lenof(currentKeys)");
  FATAL_ASSERT(currentKeys[keyIndex]);
  NotifyKeyPressed(*currentKeys[keyIndex]);
}

void CMenuCtrl::OnKeyCommand(UINT keyId)
{
  FATAL_ASSERT((keyId >= baseKeyId) && (keyId < baseKeyId + keysStorage.size()));
  CMenuKey* key = keysStorage[keyId - baseKeyId].get();
  FATAL_ASSERT(key);
  NotifyKeyPressed(*key);
}

void CMenuCtrl::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CStatic::OnWindowPosChanged(lpwndpos);
  // Key positions are relative to the bar, so a move without a new size needs no arranging.
  if ((lpwndpos->flags & SWP_NOSIZE) == 0)
    ArrangeKeys();
}

void CMenuCtrl::ArrangeKeys()
{
  FATAL_ASSERT(currentKeys[0]);
  CRect client;
  GetClientRect(&client);
  CRect keyRect;
  // The key in slot 0 gives the size used to centre all of them.
  currentKeys[0]->GetWindowRect(&keyRect);
  const int w = client.Width();
  const int slot = w / 4;
  // A width of 242 and keys 50 wide give slots of 60 with 2 left over, so x0 is 6 and the keys
  // start at 6, 66, 126 and 186.
  const int x0 = client.left + ((w % 4) + slot - keyRect.Width()) / 2;
  const int y = client.top + (client.Height() - keyRect.Height()) / 2;
  for (size_t i = 0; i < keysNum; ++i)
    if (currentKeys[i] != nullptr)
      currentKeys[i]->SetWindowPos(nullptr, x0 + static_cast<int>(i) * slot, y, -1, -1,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CMenuCtrl::NotifyKeyPressed(CMenuKey& key)
{
  if (!key.IsWindowEnabled())
    return;  // a disabled key's press is dropped
  CWnd* p_parent = GetParent();
  FATAL_ASSERT(p_parent && "CMenuCtrl can be used without parent set");
  HWND hWnd = p_parent->m_hWnd;
  FATAL_ASSERT(hWnd && "We have parent but it not attached to window ?");
  // The dialog names itself as sender, so the class library reflects the
  // notification to its own ON_NOTIFY_REFLECT entries keyed by the code.
  NMHDR header{hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), key.GetCommandId()};
  // Must be sent rather than posted, because header lives on this stack frame.
  p_parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&header));
}
