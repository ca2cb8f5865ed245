// "OTD1:" with the answer to link_bt's handshake in front of the simulated
// OTDR: the instrument answers the six handshake bytes with its link code,
// which the simulator does not do. Every other byte and every control
// reaches the simulator unchanged.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "otdr/device/OtdrDriver.h"
#include "win/device.h"

// Each open wraps an open of the simulator and has its own queue of pending link codes, so an
// unread answer does not carry over to the next open.
class HandshakeDriver : public win::StreamDriver {
public:
  static constexpr uint8_t kHello[6] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};

  HandshakeDriver(std::shared_ptr<OtdrDevice> device, uint8_t code)
      : inner_(std::make_shared<OtdrDriver>(std::move(device))), code_(code)
  {
  }

  std::unique_ptr<win::DeviceOpen> Open(DWORD access, DWORD share, DWORD& error) override
  {
    // When the simulator refuses the open, its error code reaches the caller through the same
    // reference.
    auto inner = inner_->Open(access, share, error);
    if (!inner)
      return nullptr;
    return std::make_unique<Opened>(std::move(inner), code_);
  }
  bool Exclusive() const override { return true; }

  // Handshakes answered, over all opens.
  static std::atomic<int>& Answered()
  {
    // Shared by all drivers in the process and not reset here, so a test should compare the count
    // before and after.
    static std::atomic<int> n{0};
    return n;
  }

private:
  class Opened : public win::DeviceOpen {
  public:
    Opened(std::unique_ptr<win::DeviceOpen> inner, uint8_t code) : inner_(std::move(inner)), code_(code) {}

    BOOL Write(const void* buffer, DWORD size, DWORD* written, DWORD& error) override
    {
      // Caught only as one write of exactly these six bytes. A hello split over two writes, or
      // with a byte after it, goes to the simulator.
      if (size == sizeof kHello && std::memcmp(buffer, kHello, sizeof kHello) == 0) {
        std::lock_guard<std::mutex> hold(lock_);
        pending_.push_back(code_);
        ++Answered();
        // The full size is reported although the simulator sees none of these bytes.
        if (written)
          *written = size;
        return TRUE;
      }
      return inner_->Write(buffer, size, written, error);
    }
    BOOL Read(void* buffer, DWORD size, DWORD* read, DWORD& error) override
    {
      {
        std::lock_guard<std::mutex> hold(lock_);
        // A waiting code goes out ahead of simulator data, one byte per read: a read of 10 bytes
        // returns 1. A read of size 0 leaves the code queued.
        if (!pending_.empty() && size > 0) {
          static_cast<uint8_t*>(buffer)[0] = pending_.front();
          pending_.pop_front();
          if (read)
            *read = 1;
          return TRUE;
        }
      }
      // Called with the lock released, so a read that waits in the simulator does not hold up a
      // handshake write.
      return inner_->Read(buffer, size, read, error);
    }
    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                   DWORD& error) override
    {
      return inner_->IoControl(code, in, inSize, out, outSize, returned, error);
    }

  private:
    std::unique_ptr<win::DeviceOpen> inner_;
    uint8_t code_;
    std::mutex lock_;
    std::deque<uint8_t> pending_;
  };

  std::shared_ptr<OtdrDriver> inner_;
  uint8_t code_;
};
