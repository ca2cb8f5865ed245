#include "SorTraceCache.h"

#include "common/sor/SorFileException.h"
#include "win/fileapi.h"

using Quendor::Sor::SorFileException;
using Quendor::Sor::ZrvSorData;

SorTraceCache& SorTraceCache::instance()
{
  static SorTraceCache cache;
  return cache;
}

SorTraceCache::FileState SorTraceCache::stat(const std::u16string& path)
{
  WIN32_FILE_ATTRIBUTE_DATA data;
  FileState state;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    state.exists = true;
    state.time = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    state.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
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

void SorTraceCache::readInto(CachedSorData& entry, const std::u16string& path, const FileState& state)
{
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
  const FileState state = stat(path);
  auto found = m_Entries.find(path);
  if (found != m_Entries.end()) {
    found->second->accessStamp = ++m_Clock;
    if (isCurrent(*found->second, state))
      return *found->second;
    // The file changed, appeared or went: a fresh trace in its place.
    auto fresh = std::make_unique<CachedSorData>();
    fresh->accessStamp = m_Clock;
    readInto(*fresh, path, state);
    found->second = std::move(fresh);
    return *found->second;
  }
  if (m_Limit > 0 && m_Entries.size() >= static_cast<size_t>(m_Limit))
    dropLeastRecentlyUsed();
  auto entry = std::make_unique<CachedSorData>();
  entry->accessStamp = ++m_Clock;
  readInto(*entry, path, state);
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
  if (ok && found != m_Entries.end() && &found->second->data == &trace) {
    // The pages changed the cached trace itself: it is what the file now
    // holds, so only the file's state is taken anew.
    const FileState state = stat(path);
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
