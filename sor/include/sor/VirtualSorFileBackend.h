// The counting stream: stores nothing, only measures what a writer produces.
#pragma once

#include "sor/SorFileBackend.h"

class VirtualSorFileBackend : public SorFileBackend {
public:
  explicit VirtualSorFileBackend(TSorFile& owner);

  int64_t Tell() override { return count_; }
  // The count is the position itself, not a high-water mark: after a seek back, Tell gives the
  // earlier position until the writer seeks forward again.
  void Seek(int64_t position) override { count_ = static_cast<int32_t>(position); }
  void WriteBytes(const void*, int32_t n) override { count_ += n > 0 ? n : 0; }
  // Reads leave the caller's variable untouched and the count where it is.
  void ReadBytes(void*, int32_t) override {}
  void ReadWideString(TwString&) override {}
  void ReadString(TString&) override {}
  void Read(uint32_t&) override {}
  void Read(int32_t&) override {}
  void Read(uint16_t&) override {}
  void Read(int16_t&) override {}

protected:
  bool ReadValue(uint8_t*, int32_t) override { return false; }

private:
  int32_t count_ = 0;
};
