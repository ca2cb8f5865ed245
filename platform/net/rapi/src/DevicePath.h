// Device paths of the connection host onto host paths below its root.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "win/types.h"

namespace rapi {

struct DevicePath {
  std::filesystem::path host;
  DWORD error = 0;  // 0, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME or ERROR_ACCESS_DENIED
  bool isRoot = false;
};

// Every component but the last must be an existing folder (found without
// regard to case); the last is taken as it exists or, when missing, as
// written. Paths never leave the root.
DevicePath ResolveDevicePath(const std::filesystem::path& root, std::u16string_view path);

}  // namespace rapi
