#include "otdr_unit/TMeasSwitches.h"

namespace {

using Word = int32_t TMeasSwitches::*;

struct SwitchKey {
  const char* key;
  Word word;  // null for the filter bits
  int32_t bit;
  Word filter;
};

// The switches in the order they are written (reading looks each key up by
// name, so any order serves it). The filter keys name one bit of their word
// each; word 24 goes out under the key it is read by, "hPoints", so that a
// written record reads back with the same value.
constexpr SwitchKey kSwitches[] = {
    {"vA", &TMeasSwitches::vA, 0, nullptr},
    {"vA2", &TMeasSwitches::vA2, 0, nullptr},
    {"vG", &TMeasSwitches::vG, 0, nullptr},
    {"lowG", &TMeasSwitches::lowG, 0, nullptr},
    {"vM", &TMeasSwitches::vM, 0, nullptr},
    {"lowM", &TMeasSwitches::lowM, 0, nullptr},
    {"M2", &TMeasSwitches::M2, 0, nullptr},
    {"vP", &TMeasSwitches::vP, 0, nullptr},
    {"lowPower", &TMeasSwitches::lowPower, 0, nullptr},
    {"vZ", &TMeasSwitches::vZ, 0, nullptr},
    {"crcMode", &TMeasSwitches::crcMode, 0, nullptr},
    {"sseMode", &TMeasSwitches::sseMode, 0, nullptr},
    {"clcOffs", &TMeasSwitches::clcOffs, 0, nullptr},
    {"clcLF", &TMeasSwitches::clcLF, 0, nullptr},
    {"aGost", &TMeasSwitches::aGost, 0, nullptr},
    {"ConnQ", &TMeasSwitches::ConnQ, 0, nullptr},
    {"Beard", &TMeasSwitches::Beard, 0, nullptr},
    {"SW_Filter", nullptr, 0, &TMeasSwitches::SWFilters},
    {"SW_Filter2", nullptr, 1, &TMeasSwitches::SWFilters},
    {"HW_Filter", nullptr, 0, &TMeasSwitches::HWFilters},
    {"HW_Filter2", nullptr, 1, &TMeasSwitches::HWFilters},
    {"ModeZ", &TMeasSwitches::ModeZ, 0, nullptr},
    {"hPoints", &TMeasSwitches::hPoints, 0, nullptr},
    {"K2", &TMeasSwitches::K2, 0, nullptr},
    {"Ch2", &TMeasSwitches::Ch2, 0, nullptr},
    {"sw12", &TMeasSwitches::sw12, 0, nullptr},
    {"twoK", &TMeasSwitches::twoK, 0, nullptr},
    {"pwdXapd", &TMeasSwitches::pwdXapd, 0, nullptr},
    {"autoAPD", &TMeasSwitches::autoAPD, 0, nullptr},
    {"PwrCtlRestrict", &TMeasSwitches::PwrCtlRestrict, 0, nullptr},
};

// The section's integer, or the default when absent, empty or unreadable;
// never adds the key.
int32_t ReadInt(const TIniSection& section, const char* key, int32_t defaultValue)
{
  const TIniKey* k = section.FindKey(key);
  return k == nullptr ? defaultValue : k->GetInt(defaultValue);
}

}  // namespace

void TMeasSwitches::Read(TIniSection& section)
{
  int32_t swBits[2] = {SWFilters & 1, (SWFilters >> 1) & 1};
  int32_t hwBits[2] = {HWFilters & 1, (HWFilters >> 1) & 1};
  for (const SwitchKey& k : kSwitches) {
    if (k.word != nullptr) {
      if (k.word == &TMeasSwitches::ModeZ && section.FindKey("ModeZ") == nullptr && ModeZ != 0)
        section.AppendKey(std::make_unique<TIniKey>("ModeZ", nullptr));
      this->*k.word = ReadInt(section, k.key, this->*k.word);
    } else {
      int32_t* bits = k.filter == &TMeasSwitches::SWFilters ? swBits : hwBits;
      bits[k.bit] = ReadInt(section, k.key, bits[k.bit]);
    }
  }
  SWFilters = swBits[0] + 2 * swBits[1];
  HWFilters = hwBits[0] + 2 * hwBits[1];
}

void TMeasSwitches::Write(TIniSection& section) const
{
  for (const SwitchKey& k : kSwitches) {
    const int32_t value = k.word != nullptr ? this->*k.word : ((this->*k.filter >> k.bit) & 1);
    section.SetIntIfNonZero(k.key, value);
  }
}
