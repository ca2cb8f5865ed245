/*
 * Runs the exports of an extension library on detached threads and hands each result back through
 * a future. Invoke counts a call in the shared Running state before its thread starts, and the
 * thread counts itself out when it has finished with the library. Unload waits for that count to
 * reach zero before it frees the module, so an export that blocks also holds up Load and the
 * destructor.
 */
#include "RapiExtensionHost.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "win/heap.h"

namespace {

// What an untouched output pointer holds.
BYTE* const kUntouchedBlock = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(0x1));

}  // namespace

// The invocations still running, which keep the library's code in use.
struct RapiExtensionHost::Running {
  std::mutex lock;
  std::condition_variable idle;
  int count = 0;
};

RapiExtensionHost::~RapiExtensionHost() { Unload(); }

bool RapiExtensionHost::Load(const std::u16string& library)
{
  Unload();
  module_ = LoadLibraryW(library.c_str());
  return module_ != nullptr;
}

void RapiExtensionHost::Unload()
{
  // Invocations still running keep the library's code in use.
  if (running_) {
    std::unique_lock<std::mutex> hold(running_->lock);
    running_->idle.wait(hold, [this] { return running_->count == 0; });
  }
  if (module_)
    FreeLibrary(module_);
  module_ = nullptr;
}

std::future<RapiInvokeResult> RapiExtensionHost::Invoke(const std::string& function, std::vector<uint8_t> input)
{
  // With no library loaded or no such export the entry is null, and the future yields a result
  // whose found is false.
  auto entry = module_ ? reinterpret_cast<PFN_RAPIEXT>(GetProcAddress(module_, function.c_str())) : nullptr;
  if (!running_)
    running_ = std::make_shared<Running>();
  {
    std::lock_guard<std::mutex> hold(running_->lock);
    ++running_->count;
  }
  std::promise<RapiInvokeResult> promise;
  auto future = promise.get_future();
  // The thread holds its own reference to the running state, because the host may be destroyed as
  // soon as the count reaches zero, while the thread is still leaving done.
  std::thread([entry, running = running_, input = std::move(input), promise = std::move(promise)]() mutable {
    RapiInvokeResult result;
    auto done = [&running] {
      std::lock_guard<std::mutex> hold(running->lock);
      --running->count;
      running->idle.notify_all();
    };
    if (!entry) {
      done();
      promise.set_value(result);
      return;
    }
    result.found = true;
    DWORD size = kUntouchedSize;
    BYTE* block = kUntouchedBlock;
    result.code =
        entry(static_cast<DWORD>(input.size()), input.empty() ? nullptr : input.data(), &size, &block, nullptr);
    result.outputSize = size;
    if (block != kUntouchedBlock && block != nullptr) {
      result.hasOutput = true;
      // An export that set a block but left the size untouched gets an empty output, not a copy of
      // 0xFFFFFFFF bytes.
      result.output.assign(block, block + (size == kUntouchedSize ? 0 : size));
      LocalFree(block);
    }
    // Counted out after the last use of the block and before the result is published, so an Unload
    // that follows get does not wait for this call.
    done();
    promise.set_value(std::move(result));
  }).detach();
  return future;
}

RapiInvokeResult RapiExtensionHost::Call(const std::string& function, std::vector<uint8_t> input)
{
  return Invoke(function, std::move(input)).get();
}
