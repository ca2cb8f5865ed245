// An output file that replaces its target (a host path) only once it is
// whole: the bytes go to a temporary file in the target's folder, which is flushed, synced and
// closed with every error checked, then renamed over the target. A failed or
// abandoned write leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace win {

class ReplacingFile {
public:
  // A target that exists and is no regular file (a device, a pipe) is
  // written in place: there is nothing to keep and nothing to rename.
  explicit ReplacingFile(std::string target);
  // Not committed: the temporary file goes.
  ~ReplacingFile();

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Null when the temporary file could not be made (Error() says why).
  std::FILE* Stream() const { return file_; }
  bool Write(const void* data, size_t size);
  // False on any write, flush, sync, close or rename error; the target then
  // keeps its old contents.
  bool Commit();
  // Drops what was written.
  void Abandon();
  const std::string& Error() const { return error_; }

private:
  void Fail(const char* what);

  std::string target_;
  std::string temporary_;  // empty when writing in place
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string error_;
};

// The whole file at once; false (with the reason in error) leaves the old one.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

}  // namespace win
