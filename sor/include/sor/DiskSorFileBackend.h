// A buffered run-time file stream. A file opened to be written anew ("w",
// "wb") is written beside its target and replaces it on Close.
#pragma once

#include <cstdio>
#include <memory>

#include "sor/SorFileBackend.h"
#include "standin/replacing_file.h"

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
  void Close() override;
  std::string FailureText() const override { return failure_; }

protected:
  bool ReadValue(uint8_t* bytes, int32_t size) override;

private:
  // One byte or unit of a text: false at end of data or on a read error
  // (status set).
  bool ReadTextByte(uint8_t& byte);
  // Status set, with the first failure's reason kept.
  void Fail(int32_t status, const std::string& why);

  std::unique_ptr<win::ReplacingFile> replacing_;
  FILE* file_ = nullptr;
  std::string failure_;
  // The size of a file opened only for reading; -1 otherwise.
  int64_t readSize_ = -1;
};
