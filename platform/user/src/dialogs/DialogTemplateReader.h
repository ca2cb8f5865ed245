// Reads dialog templates from memory: the extended form the resource
// compiler writes (DLGTEMPLATEEX) and the classic DLGTEMPLATE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/user.h"

namespace win::user::dialogs {

// A name-or-ordinal field: an ordinal when `ordinal` is non-zero.
struct NameOrOrdinal {
  WORD ordinal = 0;
  std::u16string name;
  bool empty() const { return ordinal == 0 && name.empty(); }
};

struct DialogItem {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  std::vector<BYTE> creationData;
};

struct DialogTemplateData {
  bool extended = false;
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::u16string caption;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = FW_NORMAL;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  std::u16string typeface;
  std::vector<DialogItem> items;
};

// Parses `size` bytes (SIZE_MAX when the caller does not know the size:
// templates handed in from memory). False when the data ends early or is
// not a template.
bool ReadDialogTemplate(const void* data, size_t size, DialogTemplateData& out);

// The class name of a predefined class ordinal (0x80 "Button" ... 0x85
// "ComboBox"), or null.
const char16_t* PredefinedClassName(WORD ordinal);

}  // namespace win::user::dialogs
