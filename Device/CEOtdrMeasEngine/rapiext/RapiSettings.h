// The extension's registry texts under HKEY_LOCAL_MACHINE "Software\ZRV".
#pragma once

#include <string>

namespace rapiext {

enum class SettingState { KeyMissing, Unreadable, Read };

struct Setting {
  SettingState state = SettingState::KeyMissing;
  std::u16string text;
};

// The key cannot be opened: empty text. The value cannot be read (absent,
// or 64 characters and longer): the text "1". Otherwise its text.
Setting ReadSetting(const char16_t* name);
// A decimal number as "%d" reads it; 0 when the text is no number.
int ParseDecimal(const std::u16string& text);

}  // namespace rapiext
