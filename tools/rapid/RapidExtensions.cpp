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
      if (!loaded->Load(library)) {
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
