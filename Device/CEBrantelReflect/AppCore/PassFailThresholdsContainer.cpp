/*
 * Keeps named sets of pass/fail limits, loads them from an INI-style file and saves them back.
 * Reading goes from raw lines to sections, then key by key into a new map that replaces the old
 * one in a single step. Writing goes through a temporary file that is moved over the real one.
 * Sets are reached by name or by their position in the map, and observers are told after a load or
 * a real change to a set.
 */
#include "appcore/PassFailThresholdsContainer.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <sstream>

#include "devui/FatalAssertion.h"
#include "utility/HostFile.h"
#include "utility/TIni.h"
#include "win/codepage.h"

namespace {

constexpr const char* kAssertSource = "PassFailThresholdsContainer";
constexpr std::string_view kAttenuationPrefix = "attenuation_";

// As a stream reads a number from the start of the text; 0 when none.
template <typename T>
T StreamNumber(const std::string& text)
{
  std::istringstream in(text);
  T value{};
  in >> value;
  // A number too large for the type sets the fail bit as well and gives 0, not the clamped value
  // the stream stored.
  return in.fail() ? T{} : value;
}

std::string StreamText(double value)
{
  std::ostringstream out;
  // Default stream precision is six significant digits, so 0.1234567 is written as 0.123457.
  out << value;
  return out.str();
}

struct FileSection {
  std::string name;
  std::vector<TIniKey> keys;
};

// The file's sections in file order, a repeated header starting a section of
// its own; lines before the first header are left out.
std::optional<std::vector<FileSection>> ReadSections(const std::u16string& path)
{
  devutil::FilePtr file = devutil::OpenFile(path.c_str(), "rb");
  if (!file)
    return std::nullopt;
  std::vector<FileSection> sections;
  std::string line;
  auto take = [&] {
    // The file is opened in binary mode, so the carriage return of a CRLF line is still there and
    // has to be taken off.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      return;
    if (line[0] == '[') {
      std::string name = line.substr(1);
      // The closing bracket is optional: "[A]" and "[A" both name the section A.
      if (!name.empty() && name.back() == ']')
        name.pop_back();
      sections.push_back({name, {}});
    } else if (!sections.empty()) {
      sections.back().keys.emplace_back(line.c_str());
    }
  };
  for (int c; (c = std::fgetc(file.get())) != EOF;) {
    if (c == '\n') {
      take();
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  // Takes the last line when the file does not end in a newline; otherwise line is empty and
  // nothing happens.
  take();
  return sections;
}

void ApplyKey(const TIniKey& key, bool& immutable, PassFailThresholds& thresholds)
{
  // Comments and lines without "=" carry no value.
  if (!key.HasValue())
    return;
  const std::string name = key.GetName();
  const std::string value = key.GetValue();
  if (name == "immutable") {
    // Only the exact text "true" sets the flag; "True" or "1" leaves the set editable.
    immutable = value == "true";
  } else if (name == "loss") {
    thresholds.SetLoss(StreamNumber<double>(value));
  } else if (name == "reflectance") {
    thresholds.SetReflectance(StreamNumber<double>(value));
  } else if (name.size() > kAttenuationPrefix.size() &&
             name.compare(0, kAttenuationPrefix.size(), kAttenuationPrefix) == 0) {
    // The wavelength is part of the key name: "attenuation_1310" with the value 0.35 sets the
    // limit for 1310 to 0.35. A key that is only the prefix is ignored by the size test above.
    thresholds.SetAttenuationThreshold(StreamNumber<int32_t>(name.substr(kAttenuationPrefix.size())),
                                       StreamNumber<double>(value));
  }
}

}  // namespace

bool PassFailThresholdsContainer::ReadFromDisk(const std::u16string& path)
{
  auto sections = ReadSections(path);
  // A file that cannot be read keeps the sets held so far.
  if (!sections)
    return false;
  // Built aside and moved in whole, so observers never see a partly loaded collection.
  Sets sets;
  for (const FileSection& section : *sections) {
    Entry entry;
    for (const TIniKey& key : section.keys)
      ApplyKey(key, entry.immutable, entry.thresholds);
    // With a repeated section name the later section replaces the earlier one entirely; their keys
    // are not merged. Names are stored in the ANSI code page in the file and as UTF-16 in memory,
    // and WriteToDisk converts them back the same way.
    sets[win::MultiByteToWide(CP_ACP, section.name)] = entry;
  }
  sets_ = std::move(sets);
  NotifyObservers();
  return true;
}

bool PassFailThresholdsContainer::WriteToDisk(const std::u16string& path) const
{
  // Placed beside the target, so the final move stays within one folder.
  const std::u16string temporary = path + u".tmp";
  TIni ini(win::WideToMultiByte(CP_ACP, temporary).c_str());
  for (const auto& [name, entry] : sets_) {
    TIniSection* section = ini.AddSection(win::WideToMultiByte(CP_ACP, name).c_str());
    section->SetString("immutable", entry.immutable ? "true" : "false");
    section->SetString("loss", StreamText(entry.thresholds.GetLoss()).c_str());
    section->SetString("reflectance", StreamText(entry.thresholds.GetReflectance()).c_str());
    for (size_t i = 0; i < entry.thresholds.GetAttenuationsNum(); ++i) {
      const int32_t wavelength = entry.thresholds.GetAttenuation(i).first;
      section->SetString((std::string(kAttenuationPrefix) + std::to_string(wavelength)).c_str(),
                         StreamText(entry.thresholds.GetAttenuationThreshold(wavelength)).c_str());
    }
  }
  // The old file stays whole until the new one is complete.
  if (ini.Save() != 0) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  // The result of the move is the result of the save, so a target that cannot be replaced is
  // reported as false.
  return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Steps through the map from its start, so an index is a place in map order and not in the file. A
// load may change which set an index stands for; the name is the stable key.
PassFailThresholdsContainer::Sets::const_iterator PassFailThresholdsContainer::At(size_t index) const
{
  FATAL_ASSERT(index < sets_.size());
  return std::next(sets_.begin(), static_cast<std::ptrdiff_t>(index));
}

const PassFailThresholds& PassFailThresholdsContainer::GetThresholds(size_t index) const
{
  return At(index)->second.thresholds;
}

const std::u16string& PassFailThresholdsContainer::GetName(size_t index) const { return At(index)->first; }

bool PassFailThresholdsContainer::IsImmutable(size_t index) const { return At(index)->second.immutable; }

bool PassFailThresholdsContainer::HasThresholdsWithName(const std::u16string& name) const
{
  return sets_.count(name) != 0;
}

const PassFailThresholds& PassFailThresholdsContainer::GetThresholdsByName(const std::u16string& name) const
{
  // Unlike HasThresholdsWithName, this lookup and GetIndexByName treat a missing name as fatal, so
  // callers test for the name first.
  auto it = sets_.find(name);
  FATAL_ASSERT(it != sets_.end());
  return it->second.thresholds;
}

size_t PassFailThresholdsContainer::GetIndexByName(const std::u16string& name) const
{
  auto it = sets_.find(name);
  FATAL_ASSERT(it != sets_.end());
  // Counted in the same order that At walks, so the result can be passed to the index-based
  // getters.
  return static_cast<size_t>(std::distance(sets_.begin(), it));
}

void PassFailThresholdsContainer::SetThresholds(size_t index, const PassFailThresholds& thresholds)
{
  FATAL_ASSERT(index < sets_.size());
  Entry& entry = std::next(sets_.begin(), static_cast<std::ptrdiff_t>(index))->second;
  // Equality is within the tolerance of PassFailThresholds, so saving a page without edits
  // normally stays silent.
  if (entry.thresholds == thresholds)
    return;
  entry.thresholds = thresholds;
  NotifyObservers();
}

void PassFailThresholdsContainer::AddObserver(CPassFailThresholdsContainerObserver* observer)
{
  FATAL_ASSERT(observer);
  // Stored as a plain pointer without a check for duplicates: the observer must stay alive while
  // it is registered, and one added twice is called twice.
  observers_.push_back(observer);
}

void PassFailThresholdsContainer::NotifyObservers()
{
  for (auto* observer : observers_) {
    FATAL_ASSERT(observer);
    // Observers must not register others from this call, since growing the list can invalidate the
    // loop's iterators.
    observer->OnThresholdsChanged(*this);
  }
}
