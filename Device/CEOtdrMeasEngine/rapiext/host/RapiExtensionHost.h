// The device side of the remote API's invoke call: loads an extension
// library and calls its exports by name, each invocation on a thread of its
// own, with an input block; the output block the export allocates with
// LocalAlloc is copied and freed, as the remote-API layer frees it after
// sending.
#pragma once

#include <windows.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

struct IRAPIStream;

// The extension calling form: input size and block, out output size and
// block, and a stream that these extensions do not use.
typedef HRESULT (*PFN_RAPIEXT)(DWORD cbInput, BYTE* pInput, DWORD* pcbOutput, BYTE** ppOutput, IRAPIStream* pStream);

struct RapiInvokeResult {
  HRESULT code = 0;
  bool found = false;  // the export exists
  // The output size and block as the export left them (a block the export
  // did not allocate is reported as absent).
  DWORD outputSize = 0;
  bool hasOutput = false;
  std::vector<uint8_t> output;
};

class RapiExtensionHost {
public:
  RapiExtensionHost() = default;
  ~RapiExtensionHost();
  RapiExtensionHost(const RapiExtensionHost&) = delete;
  RapiExtensionHost& operator=(const RapiExtensionHost&) = delete;

  // The library by its Windows path (or bare name); false when it cannot be
  // loaded.
  bool Load(const std::u16string& library);
  void Unload();
  HMODULE Module() const { return module_; }

  // One invocation on a thread of its own; the future holds its result.
  std::future<RapiInvokeResult> Invoke(const std::string& function, std::vector<uint8_t> input);
  // Invoke and wait.
  RapiInvokeResult Call(const std::string& function, std::vector<uint8_t> input = {});

  // The output untouched sentinels the host presets, to tell "cleared" from
  // "untouched".
  static constexpr DWORD kUntouchedSize = 0xFFFFFFFFu;

private:
  struct Running;
  HMODULE module_ = nullptr;
  std::shared_ptr<Running> running_;
};
