// An output file that replaces its target (a host path) only once it is
// whole: the bytes go to a temporary file in the target's folder, which is flushed, synced and
// closed with every error checked, then renamed over the target. A failed or
// abandoned write leaves the old file as it was. A target that is a symbolic
// link is followed (the link stays, its file is replaced), and a replaced file
// keeps its permission bits and, where the process may, its owner.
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
  // Flushes, syncs and closes the temporary file: what is left to Commit is
  // the rename. False on any error (the target keeps its old contents).
  // Several files replaced together finish first, then commit.
  bool Finish();
  // False on any write, flush, sync, close or rename error; the target then
  // keeps its old contents.
  bool Commit();
  // Drops what was written.
  void Abandon();
  const std::string& Error() const { return error_; }
  // The system's reason alone ("No space left on device").
  const std::string& Reason() const { return reason_; }

private:
  void Fail(const char* what);

  std::string target_;
  std::string temporary_;  // empty when writing in place
  std::FILE* file_ = nullptr;
  bool finished_ = false;
  bool failed_ = false;
  std::string error_;
  std::string reason_;
};

// The whole file at once; false (with the reason in error) leaves the old one.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

}  // namespace win
