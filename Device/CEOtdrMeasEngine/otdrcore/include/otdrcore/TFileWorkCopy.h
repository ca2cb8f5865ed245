// A configuration file that a separate device must not share: the source
// path plus an optional working copy beside it under a prefixed name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TFileWorkCopy {
public:
  TFileWorkCopy() = default;
  TFileWorkCopy(const TFileWorkCopy&) = delete;
  TFileWorkCopy& operator=(const TFileWorkCopy&) = delete;
  ~TFileWorkCopy();

  void Reset(const std::string& source, const std::string& prefix);
  void SetPrefix(const std::string& prefix);
  std::string EffectivePath() const { return WorkPath.empty() ? SourcePath : WorkPath; }
  static std::string MakeWorkPath(const std::string& source, const std::string& prefix);

  std::string WorkPath;
  std::string SourcePath;
  std::string Prefix;
  int32_t CopyMade = 0;
};

void DeleteFileWorkCopy(std::unique_ptr<TFileWorkCopy>& holder);
