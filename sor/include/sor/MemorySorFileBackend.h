// A growing memory buffer with one read/write position. It may also read
// the caller's bytes in place (LoadView) until something is written.
#pragma once

#include <cstddef>
#include <vector>

#include "sor/SorFileBackend.h"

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
  void LoadView(int32_t n, const void* bytes) override;
  void Reserve(int64_t n) override;
  const uint8_t* GetBuffer() const override { return Data(); }
  int32_t GetBufferSize() const override { return static_cast<int32_t>(Size()); }

  // The most bytes a memory stream holds (its size is an int32_t): a write
  // past it, or one the memory cannot take, fails the stream and adds
  // nothing. Tests lower it to make a writer fail part way.
  static void SetWriteLimit(size_t bytes);
  static size_t WriteLimit();
  // The limit lowered for one scope.
  class ScopedWriteLimit {
  public:
    explicit ScopedWriteLimit(size_t bytes) : before_(WriteLimit()) { SetWriteLimit(bytes); }
    ~ScopedWriteLimit() { SetWriteLimit(before_); }
    ScopedWriteLimit(const ScopedWriteLimit&) = delete;
    ScopedWriteLimit& operator=(const ScopedWriteLimit&) = delete;

  private:
    size_t before_;
  };

protected:
  bool ReadValue(uint8_t* bytes, int32_t size) override;

private:
  const uint8_t* Data() const { return view_ != nullptr ? view_ : buffer_.data(); }
  size_t Size() const { return view_ != nullptr ? viewSize_ : buffer_.size(); }
  size_t Remaining() const { return position_ < Size() ? Size() - position_ : 0; }
  // The caller's bytes become the stream's own before anything changes them.
  void Own();

  std::vector<uint8_t> buffer_;
  const uint8_t* view_ = nullptr;  // the caller's bytes, read in place
  size_t viewSize_ = 0;
  size_t position_ = 0;
};
