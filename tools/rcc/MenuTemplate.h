// A menu, stored as the extended menu template (MENUEX_TEMPLATE_HEADER and
// MENUEX_TEMPLATE_ITEM records). Scripts' MENU statements are stored in the
// same extended form, their options turned into MFT_/MFS_ flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rcc {

struct MenuItem {
  uint32_t type = 0;   // MFT_*
  uint32_t state = 0;  // MFS_*
  uint32_t id = 0;
  std::u16string text;
  bool isPopup = false;
  uint32_t helpId = 0;  // popups only
  std::vector<MenuItem> children;
};

struct MenuTemplate {
  uint32_t helpId = 0;
  std::vector<MenuItem> items;

  std::vector<uint8_t> Serialize() const;
};

}  // namespace rcc
