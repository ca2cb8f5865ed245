// A tool's input file read whole in one read, rather than block by block
// with a seek between blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolcli {

// The bytes of the file at path; false with errno's value in error when it
// cannot be opened or read (a folder is not a file: EISDIR) or holds more
// than limit bytes (EFBIG; nothing past the limit is read).
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, int& error, size_t limit);

}  // namespace toolcli
