// The engine's parameter services as one screen operation uses them: the
// instrument lock is taken once for the whole operation (the UI thread waits
// a bounded time, serving sent messages), and every call goes through the
// binding's ServiceFunction entry. Without the entry, or without the lock,
// the calls do nothing and the screen goes on with what it shows.
#pragma once

#include <cstdint>
#include <optional>

#include "appcore/InstrumentLock.h"
#include "mfc/CString.h"

class EngineParameterSession {
public:
  using ServiceProc = int32_t (*)(int32_t code, void* in, void* out);

  static constexpr int32_t kServiceGet = 702;
  static constexpr int32_t kServiceSet = 705;
  static constexpr int32_t kServiceStore = 716;
  static constexpr int32_t kServiceDetermine = 723;
  static constexpr int32_t kServiceUnitText = 739;
  static constexpr int32_t kServiceMode = 742;
  // The per-unit text that tells which units are measured together.
  static constexpr int32_t kUnitGroupParameter = 96;

  // The entry of the program's binding (ModuleDll), when there is one.
  explicit EngineParameterSession(DWORD timeoutMs = kUiInstrumentLockTimeoutMs);
  EngineParameterSession(ServiceProc service, DWORD timeoutMs);
  EngineParameterSession(const EngineParameterSession&) = delete;
  EngineParameterSession& operator=(const EngineParameterSession&) = delete;

  // The lock is held and the entry exists.
  bool IsAvailable() const { return service_ != nullptr && access_.IsLocked(); }

  // The value text of the parameter for the current unit; nothing when the
  // engine gives none.
  std::optional<CString> Get(int32_t parameter);
  // The number 702 answers with (a list's current index).
  std::optional<int32_t> GetNumber(int32_t parameter);
  // Get as text, "" when nothing came.
  CString GetText(int32_t parameter);
  // Text starting with '1'.
  bool GetFlag(int32_t parameter);
  void Set(int32_t parameter, int32_t value);
  void Store();
  // The engine's answer; nothing without the entry or the lock.
  std::optional<int32_t> DetermineParameters();
  std::optional<CString> GetUnitGroup(int32_t unit);
  void RequestServiceMode();

private:
  std::optional<int32_t> Call(int32_t code, void* in, void* out);

  CInstrumentAccess access_;
  ServiceProc service_;
};
