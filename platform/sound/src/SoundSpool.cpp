/*
 * Builds spool file names for plays; separators in a sound's name become underscores, so "a/b"
 * ends in "-a_b.wav" within one folder.
 */
#include "SoundSpool.h"

#include "standin/spool.h"

namespace win::sound {

std::filesystem::path SoundFolder() { return win::SpoolFolder() / "sound"; }

std::filesystem::path NewPlayFile(const std::string& name)
{
  std::string safe;
  for (char c : name)
    safe += (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?') ? '_' : c;
  return win::ClaimSpoolEntry(SoundFolder(), "-" + safe + ".wav", false);
}

}  // namespace win::sound
