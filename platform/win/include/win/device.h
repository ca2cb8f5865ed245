#pragma once
#include <string_view>

#include "win/types.h"

namespace win::detail {
// True for stream-driver names such as "OTD1:" (three letters, a digit, a colon).
bool IsDeviceName(std::u16string_view name);
// Opens a registered stream driver for CreateFileW; INVALID_HANDLE_VALUE and
// the last error set when it cannot be opened.
HANDLE OpenDevice(std::u16string_view name, DWORD desiredAccess, DWORD shareMode);
}  // namespace win::detail
