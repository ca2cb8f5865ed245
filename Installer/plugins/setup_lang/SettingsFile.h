// The installer's language settings file in memory: sections of key=value
// entries (a value may be absent), in file order, the first section the
// unnamed one. Names match exactly. `Find` misses quietly; `Get` adds what
// is missing (which a later save writes).
#pragma once

#include <list>
#include <optional>
#include <string>

class SettingsFile {
public:
  struct Entry {
    std::string key;
    std::optional<std::string> value;
  };
  struct Section {
    std::string name;
    std::list<Entry> entries;
    Entry* Find(const std::string& key);
    Entry& Get(const std::string& key);
  };

  // A file that cannot be read gives no sections at all.
  static SettingsFile Read(const std::string& path);
  // Through a temporary file beside it, put in place only when it was
  // written whole: a failed save leaves the old file. False on failure.
  bool Write() const;

  Section* Find(const std::string& name);
  Section& Get(const std::string& name);
  const std::list<Section>& Sections() const { return sections_; }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
  std::list<Section> sections_;
};
