// The property-description schema of trace files (sor.propdesc): the
// configurator's table of the 41 properties, written as the property
// system's XML and read back for the properties the user hid.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class PropdescGenerator {
public:
  struct Entry {
    uint32_t propId = 0;
    bool inInvertedIndex = false;
    bool viewable = true;
    int sortKind = 0;  // 0 to 5
  };

  // The table, every entry viewable.
  PropdescGenerator();

  void setViewable(int32_t index, bool viewable);
  void setAllViewable(bool viewable);
  // Every entry the opposite of the flag, then the set's entries the flag.
  void setViewable(const std::set<int32_t>& indices, bool viewable);
  // The catalogue indices whose entries are (or are not) viewable.
  std::set<int32_t> getIndices(bool viewable) const;

  // Replaces the file: written beside it and renamed over it, so a failed
  // write leaves the old file. Throws std::runtime_error "Could not write
  // schema".
  void write(const std::filesystem::path& path) const;
  // The isViewable flags of the file's properties. Throws std::runtime_error
  // "Could not read propdesc file" or "Wrong propdesc file" (also for a file
  // that is no well-formed XML).
  void read(const std::filesystem::path& path);

  // The document write() stores.
  std::string document() const;

  const std::map<int32_t, Entry>& getTable() const { return m_Table; }
  const std::vector<uint32_t>& getOrder() const { return m_Order; }

private:
  void add(uint32_t propId, bool inverted, int sortKind);
  void addEnumeration(uint32_t propId, std::vector<std::pair<std::string, std::string>> values);

  std::map<int32_t, Entry> m_Table;
  std::vector<uint32_t> m_Order;
  std::map<uint32_t, std::vector<std::pair<std::string, std::string>>> m_Enumerations;
};
