#include "SorTraceCache.h"

#include <sys/stat.h>

#include "common/sor/SorFileException.h"
#include "standin/path.h"

using Quendor::Sor::SorFileException;
using Quendor::Sor::ZrvSorData;

SorTraceCache& SorTraceCache::instance()
{
  static SorTraceCache cache;
  return cache;
}

SorTraceCache::FileState SorTraceCache::stat(const std::filesystem::path& hostPath)
{
  struct stat st;
  FileState state;
  if (::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    state.exists = true;
    state.time = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    state.size = static_cast<uint64_t>(st.st_size);
  }
  return state;
}

bool SorTraceCache::isCurrent(const CachedSorData& entry, const FileState& state)
{
  return entry.fileExisted == state.exists && entry.fileTime == state.time && entry.fileSize == state.size;
}

void SorTraceCache::dropLeastRecentlyUsed()
{
  auto oldest = m_Entries.begin();
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    if (it->second->accessStamp < oldest->second->accessStamp)
      oldest = it;
  if (oldest != m_Entries.end())
    m_Entries.erase(oldest);
}

void SorTraceCache::readInto(CachedSorData& entry, const std::u16string& path, const std::filesystem::path& hostPath,
                             const FileState& state)
{
  entry.hostPath = hostPath;
  entry.fileExisted = state.exists;
  entry.fileTime = state.time;
  entry.fileSize = state.size;
  try {
    entry.data.read(path);
    entry.valid = true;
  } catch (const SorFileException&) {
    // What was read up to the failure stays.
    entry.valid = false;
  }
}

CachedSorData& SorTraceCache::get(const std::u16string& path)
{
  std::lock_guard guard(m_Lock);
  auto found = m_Entries.find(path);
  if (found != m_Entries.end()) {
    CachedSorData& entry = *found->second;
    entry.accessStamp = ++m_Clock;
    std::filesystem::path hostPath = entry.hostPath;
    FileState state = stat(hostPath);
    if (!state.exists) {
      // Gone, or there under another spelling now: the path is walked anew.
      hostPath = win::ToHostPath(path);
      state = stat(hostPath);
    }
    if (isCurrent(entry, state) && hostPath == entry.hostPath)
      return entry;
    // The file changed, appeared or went: a fresh trace in its place.
    auto fresh = std::make_unique<CachedSorData>();
    fresh->accessStamp = m_Clock;
    readInto(*fresh, path, hostPath, state);
    found->second = std::move(fresh);
    return *found->second;
  }
  if (m_Limit > 0 && m_Entries.size() >= static_cast<size_t>(m_Limit))
    dropLeastRecentlyUsed();
  const std::filesystem::path hostPath = win::ToHostPath(path);
  auto entry = std::make_unique<CachedSorData>();
  entry->accessStamp = ++m_Clock;
  readInto(*entry, path, hostPath, stat(hostPath));
  return *(m_Entries[path] = std::move(entry));
}

bool SorTraceCache::write(const std::u16string& path, ZrvSorData& trace)
{
  std::lock_guard guard(m_Lock);
  bool ok = true;
  try {
    trace.write(path);
  } catch (const SorFileException&) {
    ok = false;
  }
  auto found = m_Entries.find(path);
  if (!ok) {
    // The trace may hold values the file lacks: the next request reads
    // the file as it is.
    if (found != m_Entries.end())
      m_Entries.erase(found);
    return false;
  }
  if (found != m_Entries.end() && &found->second->data == &trace) {
    // The pages changed the cached trace itself: it is what the file now
    // holds, so only the file's state is taken anew.
    const FileState state = stat(found->second->hostPath);
    found->second->fileExisted = state.exists;
    found->second->fileTime = state.time;
    found->second->fileSize = state.size;
    found->second->valid = true;
    found->second->accessStamp = ++m_Clock;
    return ok;
  }
  get(path);
  return ok;
}
