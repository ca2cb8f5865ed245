// Tests: the sizes GetDiskFreeSpaceExW reports for the volume mounted at a
// folder directly under the root (u"\\Hard Disk", u"\\Removable Disk")
// instead of the host's; the folder must still exist. Clear forgets them.
#pragma once

#include <cstdint>
#include <string>

namespace win {

void SetVolumeSpace(const std::u16string& root, uint64_t totalBytes, uint64_t freeBytes);
void ClearVolumeSpace();

}  // namespace win
