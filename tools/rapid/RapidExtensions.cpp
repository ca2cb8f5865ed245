#include "RapidExtensions.h"

namespace {

constexpr HRESULT kModuleNotFound = static_cast<HRESULT>(0x8007007E);
constexpr HRESULT kProcedureNotFound = static_cast<HRESULT>(0x8007007F);

}  // namespace

rapi::InvokeReply RapidExtensions::Invoke(const std::u16string& library, const std::string& function,
                                          std::vector<uint8_t> input)
{
  rapi::InvokeReply reply;
  RapiExtensionHost* host = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto& slot = hosts_[library];
    if (!slot) {
      auto loaded = std::make_unique<RapiExtensionHost>();
      // A library copied to the device under its device name ("x.dll")
      // rather than the host's ("x.so"): a trailing '.' takes the name as it
      // stands.
      if (!loaded->Load(library) && !loaded->Load(library + u".")) {
        hosts_.erase(library);
        reply.result = kModuleNotFound;
        return reply;
      }
      slot = std::move(loaded);
    }
    host = slot.get();
  }
  RapiInvokeResult result = host->Call(function, std::move(input));
  if (!result.found) {
    reply.result = kProcedureNotFound;
    return reply;
  }
  reply.result = result.code;
  reply.hasOutput = result.hasOutput;
  reply.output = std::move(result.output);
  return reply;
}
