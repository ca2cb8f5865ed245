/*
 * Reads the time zones from the registry and works out how a zone change moves the local time.
 * ReadZoneRows supplies the texts for the list, and FindZone later turns a chosen text back into a
 * full zone by going through the same keys. ShiftForZoneChange uses the biases of the old and new
 * zones.
 */
#include "TimeZones.h"

#include <cstring>

#include "panelframe/PanelRegKey.h"

namespace {

constexpr LPCTSTR kZonesKey = u"Time Zones";
constexpr DWORD kZoneNameCharacters = 64;
// FILETIME counts 100 ns ticks: 60 s of 10,000,000 ticks each.
constexpr int64_t kTicksPerMinute = 600000000;

// Copies at most 31 characters; the 32nd stays zero, so a longer name is cut but still terminated.
void CopyName(WCHAR (&to)[32], LPCTSTR from)
{
  std::memset(to, 0, sizeof to);
  if (from == nullptr)
    return;
  for (int i = 0; i < 31 && from[i] != u'\0'; ++i)
    to[i] = from[i];
}

std::vector<BYTE> ReadBinary(HKEY key, LPCTSTR name)
{
  DWORD type = 0, size = 0;
  std::vector<BYTE> data;
  // The first query only asks for type and size; a value that is not binary gives an empty result.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
    return data;
  data.resize(size);
  if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
    data.clear();
  // The second read may report fewer bytes than the first announced; after a failure this keeps
  // the vector empty.
  data.resize(std::min<size_t>(data.size(), size));
  return data;
}

}  // namespace

std::vector<ZoneRow> ReadZoneRows()
{
  std::vector<ZoneRow> rows;
  CPanelRegKey zones;
  zones.Open(HKEY_LOCAL_MACHINE, kZonesKey);
  TCHAR name[kZoneNameCharacters];
  while (zones.NextSubkey(name, kZoneNameCharacters)) {
    CPanelRegKey zone;
    zone.Open(zones.Handle(), name);
    if (!zone.IsOpen())
      continue;
    TCHAR display[kZoneNameCharacters] = {}, standard[kZoneNameCharacters] = {};
    const bool hasDisplay = zone.ReadStringInto(u"Display", display, kZoneNameCharacters);
    zone.ReadStringInto(u"Std", standard, kZoneNameCharacters);
    // A zone without a display text still gets a row, with an empty text.
    rows.push_back({hasDisplay ? CString(display) : CString(), CString(standard)});
  }
  return rows;
}

std::optional<TIME_ZONE_INFORMATION> ZoneFromRegistryBytes(const std::vector<BYTE>& tzi)
{
  if (tzi.size() < kTziBytes)
    return std::nullopt;
  TIME_ZONE_INFORMATION zone{};
  // The fields lie packed in the bytes: three 4-byte biases at 0, 4 and 8, then two 16-byte dates
  // at 12 and 28, ending at byte 44.
  std::memcpy(&zone.Bias, tzi.data(), 4);
  std::memcpy(&zone.StandardBias, tzi.data() + 4, 4);
  std::memcpy(&zone.DaylightBias, tzi.data() + 8, 4);
  std::memcpy(&zone.StandardDate, tzi.data() + 12, 16);
  std::memcpy(&zone.DaylightDate, tzi.data() + 28, 16);
  return zone;
}

std::optional<TIME_ZONE_INFORMATION> FindZone(const CString& display)
{
  CPanelRegKey zones;
  zones.Open(HKEY_LOCAL_MACHINE, kZonesKey);
  TCHAR name[kZoneNameCharacters];
  while (zones.NextSubkey(name, kZoneNameCharacters)) {
    CPanelRegKey zone;
    zone.Open(zones.Handle(), name);
    TCHAR text[kZoneNameCharacters] = {};
    if (!zone.IsOpen() || !zone.ReadStringInto(u"Display", text, kZoneNameCharacters) || display != text)
      continue;
    std::optional<TIME_ZONE_INFORMATION> found = ZoneFromRegistryBytes(ReadBinary(zone.Handle(), u"TZI"));
    // A matching zone with unusable data is passed over, and the search goes on.
    if (!found)
      continue;
    TCHAR daylight[kZoneNameCharacters] = {}, standard[kZoneNameCharacters] = {};
    zone.ReadStringInto(u"Dlt", daylight, kZoneNameCharacters);
    zone.ReadStringInto(u"Std", standard, kZoneNameCharacters);
    CopyName(found->DaylightName, daylight);
    CopyName(found->StandardName, standard);
    return found;
  }
  return std::nullopt;
}

LONG ZoneBias(const TIME_ZONE_INFORMATION& zone, DWORD state)
{
  // Any state but daylight, the unknown one included, counts as standard time.
  return zone.Bias + (state == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
}

SYSTEMTIME ShiftForZoneChange(const SYSTEMTIME& shown, DWORD state, const TIME_ZONE_INFORMATION& current,
                              const TIME_ZONE_INFORMATION& chosen)
{
  FILETIME file{};
  // A time that cannot be converted comes back unchanged.
  if (!SystemTimeToFileTime(&shown, &file))
    return shown;
  // Bias is UTC minus local time in minutes. From bias 0 to -60 the difference is 60, or
  // 36,000,000,000 ticks, so 12:00 becomes 13:00. The same state is used for both zones.
  const int64_t shift = static_cast<int64_t>(ZoneBias(current, state) - ZoneBias(chosen, state)) * kTicksPerMinute;
  // A negative shift wraps in the unsigned addition and still gives the earlier time.
  const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime) + shift;
  file.dwLowDateTime = static_cast<DWORD>(ticks);
  file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SYSTEMTIME moved = shown;
  FileTimeToSystemTime(&file, &moved);
  return moved;
}
