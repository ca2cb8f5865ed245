// A running remote-API session of rapiext: RAPI_LoadCommDll blocks on a
// thread of its own until RAPI_UnloadCommDll.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>

#include "RapiExtensionHost.h"

class RapiSession {
public:
  // Returns once the session has started (its thread waits for the unload
  // signal, so the link library is loaded) or the load call has ended.
  explicit RapiSession(RapiExtensionHost& host) : host_(host), load_(host.Invoke("RAPI_LoadCommDll", {}))
  {
    using namespace std::chrono_literals;
    // Only a hang guard: the start is seen by the state of the event, never
    // by a time.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!SessionWaits()) {
      if (load_.wait_for(10ms) == std::future_status::ready || std::chrono::steady_clock::now() > deadline)
        return;
    }
    started_ = true;
  }
  ~RapiSession()
  {
    if (load_.valid())
      End();
  }
  RapiSession(const RapiSession&) = delete;
  RapiSession& operator=(const RapiSession&) = delete;

  bool Started() const { return started_; }
  bool Running()
  {
    using namespace std::chrono_literals;
    return load_.wait_for(50ms) == std::future_status::timeout;
  }
  // An unload signal that comes before the session thread waits for it is
  // reset by that thread (a signal left from before a session must not end
  // it), so the peer repeats it until the session has ended.
  RapiInvokeResult End()
  {
    using namespace std::chrono_literals;
    do
      EXPECT_EQ(host_.Call("RAPI_UnloadCommDll").code, 0);
    while (load_.wait_for(100ms) != std::future_status::ready);
    return load_.get();
  }

private:
  // The session thread makes the unload event (or finds one left by others)
  // and resets it before it waits: an existing event that is not signalled
  // is a session that waits. An event that merely exists may be older than
  // this session.
  static bool SessionWaits()
  {
    HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, u"rapiextUnloadEvent");
    if (!e)
      return false;
    const bool waits = WaitForSingleObject(e, 0) == WAIT_TIMEOUT;
    CloseHandle(e);
    return waits;
  }

  RapiExtensionHost& host_;
  std::future<RapiInvokeResult> load_;
  bool started_ = false;
};
