// The text of an ini file as sections of lines, kept in file order with its
// comments, so that writing one value changes only that line.
#pragma once

#include <vector>

#include "vcl/TEncoding.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class IniDocument {
public:
  struct Entry {
    UnicodeString name;  // empty for a comment or blank line
    UnicodeString value;
    UnicodeString raw;  // the line as read, for comments
  };
  struct Section {
    UnicodeString name;
    std::vector<Entry> entries;
  };

  // Lines before the first section header belong to a section without name.
  void Parse(const UnicodeString& text);
  UnicodeString Serialize() const;

  // Reads the file (missing: empty); the encoding found, else ANSI, is kept.
  bool Load(const UnicodeString& fileName, TEncoding* forced);
  // Writes the file in the kept encoding; false when it cannot be written.
  bool Save(const UnicodeString& fileName) const;

  const Section* FindSection(const UnicodeString& name) const;
  Section* FindSection(const UnicodeString& name);
  const Entry* FindEntry(const UnicodeString& section, const UnicodeString& name) const;
  void Set(const UnicodeString& section, const UnicodeString& name, const UnicodeString& value);
  void EraseSection(const UnicodeString& section);
  void DeleteKey(const UnicodeString& section, const UnicodeString& name);
  void Clear() { sections_.clear(); }
  const std::vector<Section>& Sections() const { return sections_; }

  TEncoding* encoding = TEncoding::Default;

private:
  std::vector<Section> sections_;
};

}  // namespace vcl
