// A scripted stand-in for "OTD1:" for byte-exact tests of the code that
// drives the hardware: the script says which bytes the host must write and
// what the device answers after each of them.
//
// Written bytes are compared as one stream (how the host splits them into
// WriteFile calls does not matter). An answer becomes readable once every
// expected byte before it has arrived. A read with nothing to deliver waits
// the driver's time-out on the injected clock and returns no byte. The first
// byte that differs from the script stops the matching; Failure() says where.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/device.h"

class TranscriptDriver : public win::StreamDriver, public std::enable_shared_from_this<TranscriptDriver> {
public:
  static constexpr uint32_t kReadTimeoutMs = 600;

  TranscriptDriver& Expect(std::vector<uint8_t> bytes);
  TranscriptDriver& Answer(std::vector<uint8_t> bytes);
  // Text form, one step a line: "> 85 08 41" (expect), "< 07" (answer), hex
  // bytes separated by blanks; "#" starts a comment.
  bool AddScript(const std::string& text, std::string& error);

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  bool Exclusive() const override { return true; }

  // Every expected byte arrived, nothing differed and every answer was read.
  bool Complete() const;
  bool Failed() const;
  std::string Failure() const;
  std::vector<uint8_t> Written() const;
  std::vector<DWORD> Controls() const;
  // The size of every WriteFile call and every ReadFile request, in order.
  std::vector<size_t> WriteSizes() const;
  std::vector<size_t> ReadRequests() const;

  // For the open.
  void OnWrite(const uint8_t* data, size_t size);
  size_t TakeAnswer(uint8_t* out, size_t max);
  void OnControl(DWORD code);

private:
  struct Step {
    bool expect = false;
    std::vector<uint8_t> bytes;
  };
  void ReleaseAnswers();

  mutable std::mutex lock_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  size_t offset_ = 0;
  std::deque<uint8_t> ready_;
  std::vector<uint8_t> written_;
  std::vector<DWORD> controls_;
  std::vector<size_t> writeSizes_;
  std::vector<size_t> readRequests_;
  std::string failure_;
};

std::shared_ptr<TranscriptDriver> RegisterTranscriptDriver(std::u16string_view name = u"OTD1:");
