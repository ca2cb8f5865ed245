// A whole file saved at once (ini files, string lists, images, memory
// streams): the bytes are made in memory and replace the file only when all
// of them are on the disk, so that a kill or a full disk leaves the old file.
#pragma once

#include <cstddef>
#include <functional>

#include "vcl/TStream.h"
#include "vcl/UnicodeString.h"

namespace vcl {

// Runs write on a memory stream, then replaces fileName (a Windows path)
// with what it wrote. Throws EFCreateError ("Cannot create file ...") when
// the file cannot be replaced; the old file then stays as it was.
void SaveReplacing(const UnicodeString& fileName, const std::function<void(TStream*)>& write);
// The same for bytes already made.
void SaveBytesReplacing(const UnicodeString& fileName, const void* data, size_t size);

}  // namespace vcl
