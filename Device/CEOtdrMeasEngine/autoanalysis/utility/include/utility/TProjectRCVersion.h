// The version resource of a loaded module, so that a module can report its
// own file version. Every failure leaves an object whose getters return
// false.
#pragma once

#include <cstdint>
#include <vector>

#include <win/types.h>

class TProjectRCVersion {
public:
  explicit TProjectRCVersion(HMODULE module);

  // Each points `value` into the held data (valid while this object lives).
  bool GetComments(const WCHAR** value) const;
  bool GetEMail(const WCHAR** value) const;
  bool GetWebSite(const WCHAR** value) const;
  bool GetLegalCopyright(const WCHAR** value) const;
  bool GetFileVersion(const WCHAR** value) const;
  bool GetProductVersion(const WCHAR** value) const;
  bool GetProductName(const WCHAR** value) const;
  // The module's file name, narrow; false when it has none.
  bool GetModulePath(const char** path) const;

private:
  bool GetString(const char* name, const WCHAR** value) const;

  char fileName_[MAX_PATH] = {};
  std::vector<uint8_t> data_;
  // Offset of the first translation entry in data_, -1 when there is none.
  int64_t translation_ = -1;
};
