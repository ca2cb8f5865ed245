// A trace file read from (or written to) a COM stream the caller owns.
#pragma once

#include "common/sor/SorFile.h"
#include "win/objidl.h"

class SorStream : public Quendor::Sor::SorFile {
public:
  // Borrows the stream (no reference is taken); reading starts where it
  // stands.
  explicit SorStream(IStream* stream) : m_Stream(stream) {}

  void seek(uint64_t position) override;
  uint64_t tell() override;
  void writeBytes(const void* data, size_t length) override;
  void readBytes(void* buffer, size_t length) override;
  // From the stream's size; unknown when it cannot tell.
  uint64_t bytesLeft() override;

private:
  IStream* m_Stream;
};
