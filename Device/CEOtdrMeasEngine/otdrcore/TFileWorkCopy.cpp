/*
 * Keeps a prefixed copy of a file beside its source for as long as the object lives. CopyMade
 * records whether the copy succeeded, and only then is the file at WorkPath deleted.
 */
#include "otdrcore/TFileWorkCopy.h"

#include "otdrcore/ConfigPaths.h"

TFileWorkCopy::~TFileWorkCopy()
{
  if (CopyMade)
    DeleteFileNarrow(WorkPath.c_str());
}

void TFileWorkCopy::Reset(const std::string& source, const std::string& prefix)
{
  if (CopyMade) {
    // Deleted before WorkPath changes, since the old path is lost afterwards.
    DeleteFileNarrow(WorkPath.c_str());
    CopyMade = 0;
  }
  Prefix = prefix;
  SourcePath = source;
  WorkPath = MakeWorkPath(source, prefix);
  if (!WorkPath.empty())
    CopyMade = CopyFileNarrow(SourcePath.c_str(), WorkPath.c_str()) ? 1 : 0;
}

void TFileWorkCopy::SetPrefix(const std::string& prefix)
{
  if (prefix != Prefix)
    Reset(SourcePath, prefix);
}

std::string TFileWorkCopy::MakeWorkPath(const std::string& source, const std::string& prefix)
{
  // "C:/a/b.ini" with "w_" gives "C:/a/w_b.ini". An empty prefix would name the source itself, so
  // it yields no path and no copy.
  if (source.empty() || prefix.empty())
    return std::string();
  const size_t separator = source.find_last_of("\\/");
  if (separator == std::string::npos)
    return prefix + source;
  return source.substr(0, separator + 1) + prefix + source.substr(separator + 1);
}

void DeleteFileWorkCopy(std::unique_ptr<TFileWorkCopy>& holder) { holder.reset(); }
