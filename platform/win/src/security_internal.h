// What the registry asks of the process token.
#pragma once

#include <optional>
#include <string>

namespace win::security {

struct TokenView {
  std::u16string user;
  bool administrator = true;
  bool takeOwnershipEnabled = false;
  bool restoreEnabled = false;
};
TokenView CurrentToken();

// The text form of a binary identifier; none when it is not one.
std::optional<std::u16string> SidText(const void* sid);

}  // namespace win::security
