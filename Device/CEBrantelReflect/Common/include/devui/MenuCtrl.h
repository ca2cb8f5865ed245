// The bar of four soft keys along the bottom of a menu dialog. It owns
// every key made for it, shows four at a time in equal slots, and turns a
// press (F1-F4 or a tap) into one WM_NOTIFY to its dialog whose code is the
// key's command id.
#pragma once

#include <afxwin.h>

#include <array>
#include <memory>
#include <vector>

#include "devui/MenuKey.h"

// One key per slot; a null entry keeps the slot's key, entries beyond four
// are ignored.
using MenuKeys = std::vector<CMenuKey*>;

class CMenuCtrl : public CStatic {
  DECLARE_DYNAMIC(CMenuCtrl)
public:
  static constexpr UINT baseKeyId = 1;
  static constexpr size_t keysNum = 4;

  CMenuCtrl() = default;
  ~CMenuCtrl() override;

  // Takes the key and makes its (hidden) window.
  CMenuKey* AddKey(std::unique_ptr<CMenuKey> key);
  void SetKeys(const MenuKeys& keys);
  void ReplaceKey(CMenuKey* oldKey, CMenuKey* newKey);
  void ReplaceKeyAt(size_t oldKeyIndex, CMenuKey* newKey);
  void PressKey(size_t keyIndex);
  static UINT GetSlotOverlayId(size_t keyIndex);
  size_t GetCurrKeysNum() const { return keysNum; }
  CMenuKey* GetCurrentKey(size_t keyIndex) const { return keyIndex < keysNum ? currentKeys[keyIndex] : nullptr; }
  bool KeyInCurrents(const CMenuKey* key) const;
  bool KeyInStorage(const CMenuKey* key) const;
  size_t StoredKeysCount() const { return keysStorage.size(); }

protected:
  void PreSubclassWindow() override;
  void OnKeyCommand(UINT keyId);
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  DECLARE_MESSAGE_MAP()

private:
  void CreateKeyWindow(CMenuKey& key);
  void PutIntoSlot(size_t slot, CMenuKey* key);
  void ArrangeKeys();
  void NotifyKeyPressed(CMenuKey& key);

  UINT nextKeyId_ = baseKeyId;
  std::vector<std::unique_ptr<CMenuKey>> keysStorage;
  std::array<CMenuKey*, keysNum> currentKeys{};
};
