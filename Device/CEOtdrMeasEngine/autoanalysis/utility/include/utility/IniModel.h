// The in-memory ini model shared by the narrow and the UTF-16 ini classes:
// keys (lines) in sections, sections in a file, order kept, comments kept as
// lines of their own. TIni.h and TwIni.h give the two concrete families.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utility/IniNumbers.h"

namespace devutil {

template <class Ch>
struct IniChars;

template <>
struct IniChars<char> {
  static std::string Int(int32_t v) { return FormatIniInt(v); }
  static std::string Double(double v) { return FormatIniDouble(v); }
  static constexpr const char* kEmpty = "";
};

template <>
struct IniChars<char16_t> {
  static std::u16string Int(int32_t v) { return FormatIniInt16(v); }
  static std::u16string Double(double v) { return FormatIniDouble16(v); }
  static constexpr const char16_t* kEmpty = u"";
};

template <class Ch>
bool IsIniComment(std::basic_string_view<Ch> name)
{
  return !name.empty() && (name[0] == Ch(';') || name[0] == Ch('#'));
}

// One line of a section: a name and an optional value.
template <class Ch>
class IniKeyT {
public:
  using String = std::basic_string<Ch>;

  IniKeyT() = default;
  // Splits at the first "="; without one the whole line is the name.
  explicit IniKeyT(const Ch* line)
  {
    const std::basic_string_view<Ch> text = line == nullptr ? IniChars<Ch>::kEmpty : line;
    const size_t equals = text.find(Ch('='));
    if (equals == text.npos) {
      name_ = String(text);
    } else {
      name_ = String(text.substr(0, equals));
      value_ = String(text.substr(equals + 1));
    }
  }
  IniKeyT(const Ch* name, const Ch* value) : name_(name == nullptr ? IniChars<Ch>::kEmpty : name)
  {
    if (value != nullptr)
      value_ = String(value);
  }

  const Ch* GetName() const { return name_.c_str(); }
  // Null when the line has no value.
  const Ch* GetValue() const { return value_ ? value_->c_str() : nullptr; }
  bool HasValue() const { return value_.has_value(); }
  bool IsComment() const { return IsIniComment<Ch>(name_); }

  const Ch* GetString(const Ch* defaultValue) const
  {
    return value_ && !value_->empty() ? value_->c_str() : defaultValue;
  }
  int32_t GetInt(int32_t defaultValue) const
  {
    int32_t v = defaultValue;
    return value_ && ParseIniInt(value_->c_str(), v) ? v : defaultValue;
  }
  double GetDouble(double defaultValue) const
  {
    double v = defaultValue;
    return value_ && ParseIniDouble(value_->c_str(), v) ? v : defaultValue;
  }
  void SetString(const Ch* value)
  {
    if (value == nullptr) {
      value_.reset();
    } else {
      value_ = String(value);
    }
  }
  void SetInt(int32_t value) { value_ = IniChars<Ch>::Int(value); }
  void SetDouble(double value) { value_ = IniChars<Ch>::Double(value); }

private:
  String name_;
  std::optional<String> value_;
};

// A named, ordered list of keys. Lookups are exact (case-sensitive, no
// trimming); getters create what they do not find.
template <class Ch, class Key>
class IniSectionT {
public:
  using String = std::basic_string<Ch>;
  using Keys = std::vector<std::unique_ptr<Key>>;

  IniSectionT() = default;
  explicit IniSectionT(const Ch* name) : name_(name == nullptr ? IniChars<Ch>::kEmpty : name) {}
  // Keys of the same name collapse into one; comments are all copied.
  IniSectionT(const IniSectionT& other) : name_(other.name_)
  {
    for (const auto& key : other.keys_)
      SetKey(key->GetName(), key->GetValue());
  }
  IniSectionT& operator=(const IniSectionT&) = delete;

  const Ch* GetName() const { return name_.c_str(); }
  int32_t GetKeyCount() const { return static_cast<int32_t>(keys_.size()); }
  Key* GetKey(int32_t index) const
  {
    return index >= 0 && index < GetKeyCount() ? keys_[static_cast<size_t>(index)].get() : nullptr;
  }

  Key* FindKey(const Ch* name, int32_t* index = nullptr) const
  {
    const std::basic_string_view<Ch> wanted = name == nullptr ? IniChars<Ch>::kEmpty : name;
    if (!slots_.empty()) {
      const size_t found = Indexed(wanted, NameHash(wanted));
      if (index != nullptr)
        *index = found != kNone ? static_cast<int32_t>(found) : -1;
      return found != kNone ? keys_[found].get() : nullptr;
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (wanted == keys_[i]->GetName()) {
        if (index != nullptr)
          *index = static_cast<int32_t>(i);
        return keys_[i].get();
      }
    }
    if (index != nullptr)
      *index = -1;
    return nullptr;
  }

  Key* SetKey(const Ch* name, const Ch* value)
  {
    const std::basic_string_view<Ch> text = name == nullptr ? IniChars<Ch>::kEmpty : name;
    if (!IsIniComment<Ch>(text)) {
      if (Key* key = FindKey(name)) {
        key->SetString(value);
        return key;
      }
    }
    return AppendKey(std::make_unique<Key>(name, value));
  }

  Key* AddLine(const Ch* line)
  {
    auto parsed = std::make_unique<Key>(line);
    if (!parsed->IsComment()) {
      if (Key* key = FindKey(parsed->GetName())) {
        key->SetString(parsed->GetValue());
        return key;
      }
    }
    return AppendKey(std::move(parsed));
  }

  Key* FindOrAddLine(const Ch* line)
  {
    if (Key* key = FindKey(line))
      return key;
    return AppendKey(std::make_unique<Key>(line));
  }

  Key* AppendKey(std::unique_ptr<Key> key)
  {
    if (!key)
      return nullptr;
    keys_.push_back(std::move(key));
    if (!slots_.empty() && 2 * keys_.size() <= slots_.size())
      Index(keys_.size() - 1);
    else if (keys_.size() > kIndexedFrom)
      IndexNames();
    return keys_.back().get();
  }

  void DeleteKey(int32_t index)
  {
    if (index >= 0 && index < GetKeyCount()) {
      keys_.erase(keys_.begin() + index);
      IndexNames();
    }
  }
  void DeleteKey(const Ch* name)
  {
    int32_t index = -1;
    if (FindKey(name, &index))
      DeleteKey(index);
  }
  void Clear()
  {
    keys_.clear();
    slots_.clear();
  }

  const Ch* GetString(const Ch* name, const Ch* defaultValue) { return FindOrCreate(name)->GetString(defaultValue); }
  int32_t GetInt(const Ch* name, int32_t defaultValue) { return FindOrCreate(name)->GetInt(defaultValue); }
  double GetDouble(const Ch* name, double defaultValue) { return FindOrCreate(name)->GetDouble(defaultValue); }
  void SetString(const Ch* name, const Ch* value) { FindOrCreate(name)->SetString(value); }
  void SetInt(const Ch* name, int32_t value) { FindOrCreate(name)->SetInt(value); }
  void SetDouble(const Ch* name, double value) { FindOrCreate(name)->SetDouble(value); }
  void SetIntIfNonZero(const Ch* name, int32_t value)
  {
    if (value != 0)
      SetInt(name, value);
  }

  const Keys& GetKeys() const { return keys_; }

private:
  Key* FindOrCreate(const Ch* name)
  {
    if (Key* key = FindKey(name))
      return key;
    return AppendKey(std::make_unique<Key>(name, nullptr));
  }

  // A long section (a parameter file's hundreds of entries) finds its keys
  // by a name index, or reading it would take time in the square of its
  // length; short ones scan. The first key of a name is the one found.
  // The index is open-addressed: a slot holds a key's index + 1 (0 for an
  // empty slot) and its name's hash, at most half the slots in use.
  static constexpr size_t kIndexedFrom = 32;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Slot {
    uint32_t key = 0;
    uint32_t hash = 0;
  };
  static uint32_t NameHash(std::basic_string_view<Ch> name)
  {
    return static_cast<uint32_t>(std::hash<std::basic_string_view<Ch>>{}(name));
  }
  // The index of the first key named name, kNone when there is none.
  size_t Indexed(std::basic_string_view<Ch> name, uint32_t hash) const
  {
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      const Slot& slot = slots_[s];
      if (slot.key == 0)
        return kNone;
      if (slot.hash == hash && name == keys_[slot.key - 1]->GetName())
        return slot.key - 1;
    }
  }
  // Key i into the index unless an earlier key has its name.
  void Index(size_t i)
  {
    const std::basic_string_view<Ch> name = keys_[i]->GetName();
    const uint32_t hash = NameHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.key == 0) {
        slot = {static_cast<uint32_t>(i + 1), hash};
        return;
      }
      if (slot.hash == hash && name == keys_[slot.key - 1]->GetName())
        return;
    }
  }
  void IndexNames()
  {
    slots_.clear();
    if (keys_.size() <= kIndexedFrom)
      return;
    size_t size = 4 * kIndexedFrom;
    while (size < 4 * keys_.size())
      size *= 2;
    slots_.assign(size, Slot{});
    for (size_t i = 0; i < keys_.size(); ++i)
      Index(i);
  }

  String name_;
  Keys keys_;
  std::vector<Slot> slots_;
};

// The ordered sections of one ini file and the text form shared by files
// and memory.
template <class Ch, class Section>
class IniSectionsT {
public:
  using String = std::basic_string<Ch>;
  using Sections = std::vector<std::unique_ptr<Section>>;

  IniSectionsT() = default;
  IniSectionsT(const IniSectionsT&) = delete;
  IniSectionsT& operator=(const IniSectionsT&) = delete;
  IniSectionsT(IniSectionsT&&) = default;
  IniSectionsT& operator=(IniSectionsT&&) = default;

  int32_t GetSectionCount() const { return static_cast<int32_t>(sections_.size()); }
  Section* GetSection(int32_t index) const
  {
    return index >= 0 && index < GetSectionCount() ? sections_[static_cast<size_t>(index)].get() : nullptr;
  }
  Section* FindSection(const Ch* name, int32_t* index = nullptr) const
  {
    const std::basic_string_view<Ch> wanted = name == nullptr ? IniChars<Ch>::kEmpty : name;
    for (size_t i = 0; i < sections_.size(); ++i) {
      if (wanted == sections_[i]->GetName()) {
        if (index != nullptr)
          *index = static_cast<int32_t>(i);
        return sections_[i].get();
      }
    }
    if (index != nullptr)
      *index = -1;
    return nullptr;
  }
  Section* AddSection(const Ch* name)
  {
    if (Section* section = FindSection(name))
      return section;
    return AppendSection(std::make_unique<Section>(name));
  }
  Section* AppendSection(std::unique_ptr<Section> section)
  {
    if (!section)
      return nullptr;
    sections_.push_back(std::move(section));
    return sections_.back().get();
  }
  void DeleteSection(int32_t index)
  {
    if (index >= 0 && index < GetSectionCount())
      sections_.erase(sections_.begin() + index);
  }
  void DeleteSection(const Ch* name)
  {
    int32_t index = -1;
    if (FindSection(name, &index))
      DeleteSection(index);
  }
  void DeleteKey(const Ch* section, const Ch* key)
  {
    if (Section* s = FindSection(section))
      s->DeleteKey(key);
  }
  auto* FindKey(const Ch* section, const Ch* key) const
  {
    const Section* s = FindSection(section);
    return s == nullptr ? nullptr : s->FindKey(key);
  }

  const Ch* GetString(const Ch* section, const Ch* key, const Ch* defaultValue)
  {
    return AddSection(section)->GetString(key, defaultValue);
  }
  int32_t GetInt(const Ch* section, const Ch* key, int32_t defaultValue)
  {
    return AddSection(section)->GetInt(key, defaultValue);
  }
  double GetDouble(const Ch* section, const Ch* key, double defaultValue)
  {
    return AddSection(section)->GetDouble(key, defaultValue);
  }
  void SetString(const Ch* section, const Ch* key, const Ch* value) { AddSection(section)->SetString(key, value); }
  void SetInt(const Ch* section, const Ch* key, int32_t value) { AddSection(section)->SetInt(key, value); }
  void SetDouble(const Ch* section, const Ch* key, double value) { AddSection(section)->SetDouble(key, value); }
  auto* SetKey(const Ch* section, const Ch* key, const Ch* value) { return AddSection(section)->SetKey(key, value); }
  auto* AddLine(const Ch* section, const Ch* line) { return AddSection(section)->AddLine(line); }
  auto* FindOrAddLine(const Ch* section, const Ch* line) { return AddSection(section)->FindOrAddLine(line); }

protected:
  // A new list holding the leading section with the empty name, the first
  // current section of a load.
  Section* BeginLoad()
  {
    sections_.clear();
    return AppendSection(std::make_unique<Section>(IniChars<Ch>::kEmpty));
  }

  // One line without its line break: a header switches the current section
  // (a repeated header continues the same one), anything else is a key.
  void LoadLine(std::basic_string_view<Ch> line, Section*& current)
  {
    if (line.empty())
      return;
    if (line[0] == Ch('[')) {
      // The closing bracket is dropped; a header without one keeps its text.
      std::basic_string_view<Ch> name = line.substr(1);
      if (!name.empty() && name.back() == Ch(']'))
        name.remove_suffix(1);
      current = AddSection(String(name).c_str());
    } else {
      current->AddLine(String(line).c_str());
    }
  }

  // Text split at LF; a CR before each LF goes with it; the last piece
  // without LF is taken whole.
  void LoadText(std::basic_string_view<Ch> text)
  {
    Section* current = BeginLoad();
    size_t start = 0;
    while (start < text.size()) {
      const size_t lf = text.find(Ch('\n'), start);
      if (lf == text.npos) {
        LoadLine(text.substr(start), current);
        break;
      }
      size_t end = lf;
      if (end > start && text[end - 1] == Ch('\r'))
        --end;
      LoadLine(text.substr(start, end - start), current);
      start = lf + 1;
    }
  }

  // The text form with the given line break; sections without keys only when
  // asked for.
  String Text(std::basic_string_view<Ch> lineBreak, bool writeEmptySections) const
  {
    String out;
    for (const auto& section : sections_) {
      if (section->GetKeyCount() == 0 && !writeEmptySections)
        continue;
      const std::basic_string_view<Ch> name = section->GetName();
      if (!name.empty()) {
        out += Ch('[');
        out += name;
        out += Ch(']');
        out += lineBreak;
      }
      for (const auto& key : section->GetKeys()) {
        out += key->GetName();
        if (key->HasValue()) {
          out += Ch('=');
          out += key->GetValue();
        }
        out += lineBreak;
      }
      out += lineBreak;
    }
    return out;
  }

private:
  Sections sections_;
};

}  // namespace devutil
