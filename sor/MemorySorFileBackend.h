// A growing memory buffer with one read/write position.
#pragma once

#include <vector>

#include "sor/SorFileBackend.h"

// Reads and writes share position_, so reading back what was just written needs a Seek() first.
class MemorySorFileBackend : public SorFileBackend {
public:
  explicit MemorySorFileBackend(TSorFile& owner);

  int64_t Tell() override;
  void Seek(int64_t position) override;
  void WriteBytes(const void* data, int32_t n) override;
  void ReadBytes(void* data, int32_t n) override;
  void ReadWideString(TwString& text) override;
  void ReadString(TString& text) override;

  int64_t Available() override { return static_cast<int64_t>(Remaining()); }
  void LoadBuffer(int32_t n, const void* bytes) override;
  void Reserve(int64_t n) override;
  // The pointer holds only until a write, load or reserve makes the vector reallocate.
  const uint8_t* GetBuffer() const override { return buffer_.data(); }
  int32_t GetBufferSize() const override { return static_cast<int32_t>(buffer_.size()); }

protected:
  bool ReadValue(uint8_t* bytes, int32_t size) override;

private:
  // The comparison keeps the unsigned subtraction from wrapping: position 12 in 10 bytes gives 0.
  size_t Remaining() const { return position_ < buffer_.size() ? buffer_.size() - position_ : 0; }

  std::vector<uint8_t> buffer_;
  size_t position_ = 0;
};
