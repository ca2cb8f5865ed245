// The whole content of a file (UTF-8 Windows path); empty on any failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rengine {

std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace rengine
