// Where the played sounds go: <spool folder>/sound/<n>-<name>.wav.
#pragma once

#include <filesystem>
#include <string>

namespace win::sound {

std::filesystem::path SoundFolder();
// A new WAV file of the folder for one play; empty when none can be made.
std::filesystem::path NewPlayFile(const std::string& name);

}  // namespace win::sound
