// The process-wide cache of parsed trace files shared by the path form of
// the object, the column provider and the property pages.
//
// An entry remembers the file's write time and size (or that it was
// missing) and is read again when they differ, so a changed file never
// keeps an old trace and a file that appears later is read. A full cache
// drops the least recently used entry. Paths are compared exactly as
// received (letter case counts).
//
// Every operation, and every use of a returned entry, runs under the one
// process-wide lock (SorTraceCache::lock()); an entry is never replaced or
// dropped while its holder keeps the lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/sor/ZrvSorData.h"

struct CachedSorData {
  Quendor::Sor::ZrvSorData data;
  bool valid = false;  // read without a SorFileException
  int64_t accessStamp = 0;
  // What the file was when it was read.
  bool fileExisted = false;
  uint64_t fileTime = 0;
  uint64_t fileSize = 0;
  // Where the path led on the host, so that the check on every request is
  // one look at the file rather than a new walk of its folders.
  std::filesystem::path hostPath;
};

class SorTraceCache {
public:
  static constexpr int32_t kDefaultLimit = 200;

  explicit SorTraceCache(int32_t limit = kDefaultLimit) : m_Limit(limit) {}
  SorTraceCache(const SorTraceCache&) = delete;
  SorTraceCache& operator=(const SorTraceCache&) = delete;

  static SorTraceCache& instance();

  // Hold it while calling get or write and while using what get returned.
  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_Lock); }

  CachedSorData& get(const std::u16string& path);
  // Writes the trace to the path; the path's entry then holds what the file
  // holds. False when the write failed: the entry is dropped (a trace given
  // from it is gone), so no entry holds values the file lacks.
  bool write(const std::u16string& path, Quendor::Sor::ZrvSorData& trace);

  size_t size() const { return m_Entries.size(); }
  bool contains(const std::u16string& path) const { return m_Entries.count(path) != 0; }

private:
  struct FileState {
    bool exists = false;
    uint64_t time = 0;
    uint64_t size = 0;
  };
  static FileState stat(const std::filesystem::path& hostPath);
  static bool isCurrent(const CachedSorData& entry, const FileState& state);
  void dropLeastRecentlyUsed();
  void readInto(CachedSorData& entry, const std::u16string& path, const std::filesystem::path& hostPath,
                const FileState& state);

  std::recursive_mutex m_Lock;
  int32_t m_Limit;
  int64_t m_Clock = 0;
  std::map<std::u16string, std::unique_ptr<CachedSorData>> m_Entries;
};
