// A buffered run-time file stream.
#pragma once

#include <cstdio>

#include "sor/SorFileBackend.h"

class DiskSorFileBackend : public SorFileBackend {
public:
  // Leaves status 1 on the owner when the file cannot be opened.
  DiskSorFileBackend(TSorFile& owner, const char* path, const char* mode);
  ~DiskSorFileBackend() override;

  int64_t Tell() override;
  void Seek(int64_t position) override;
  void WriteBytes(const void* data, int32_t n) override;
  void ReadBytes(void* data, int32_t n) override;
  void ReadWideString(TwString& text) override;
  void ReadString(TString& text) override;
  int64_t Available() override;

protected:
  bool ReadValue(uint8_t* bytes, int32_t size) override;

private:
  // One byte or unit of a text: false at end of data or on a read error
  // (status set).
  bool ReadTextByte(uint8_t& byte);

  FILE* file_ = nullptr;
};
