// A port whose reads are served from a fixed run of bytes: the answers of an
// instrument to the identification exchange, whatever was asked.
#pragma once

#include <cstdint>
#include <cstring>

#include "link/TPort.h"

class TAnswerPort : public TPort {
public:
  TAnswerPort(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int Reset() override { return 1; }
  int Write(const char*, int) override { return 1; }
  // count > 0 takes exactly count bytes or none, count < 0 up to -count.
  int Read(char* buffer, int count) override
  {
    const size_t left = size_ - used_;
    size_t n = 0;
    if (count > 0) {
      if (left < static_cast<size_t>(count))
        return 0;
      n = static_cast<size_t>(count);
    } else if (count < 0) {
      n = left < static_cast<size_t>(-static_cast<int64_t>(count)) ? left
                                                                   : static_cast<size_t>(-static_cast<int64_t>(count));
    }
    std::memcpy(buffer, data_ + used_, n);
    used_ += n;
    return static_cast<int>(n);
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
};
