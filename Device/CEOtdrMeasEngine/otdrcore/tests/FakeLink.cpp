// A link library whose port and identification answer as the test says.
#include <cstring>

#include "FakeControl.h"
#include "link/TPort.h"
#include "otdrcore/TDevInfoBlock.h"

class TLogFile;

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FakeLinkBehaviour behaviour;
FakeLinkReport report;

class FakePort : public TPort {
public:
  // The constructor and destructor keep portsAlive balanced, so a port the engine forgets to
  // delete shows up as a count that is too high.
  FakePort() { ++report.portsAlive; }
  ~FakePort() override { --report.portsAlive; }
  int32_t Open() override
  {
    OsError = behaviour.osError;
    return behaviour.connectStatus;
  }
  void Close() override { ++report.closeCalls; }
};

}  // namespace

FAKE_EXPORT void FakeLinkControl(const FakeLinkBehaviour* b, FakeLinkReport* r)
{
  // New behaviour does not reset the report: counters run on while the library stays loaded, so
  // tests compare differences.
  if (b != nullptr)
    behaviour = *b;
  if (r != nullptr)
    *r = report;
}

FAKE_EXPORT void DllInit(TLogFile*) { ++report.dllInitCalls; }

FAKE_EXPORT int32_t Connect(TPort** out, const char* name, int32_t speed, int32_t param)
{
  ++report.connectCalls;
  auto* port = new FakePort;
  *out = port;
  port->SetParams(name, speed, param);
  // The port is handed out even when Open fails, so the caller has to delete it in that case too.
  port->Status = port->Open();
  std::strncpy(report.lastName, name == nullptr ? "" : name, sizeof report.lastName - 1);
  report.lastSpeed = speed;
  report.lastParam = param;
  report.lastPort = port;
  return port->Status;
}

FAKE_EXPORT int32_t GetDevInfo(TPort* port, uint8_t* bytes)
{
  auto* info = reinterpret_cast<TDevInfoBlock*>(bytes);
  if (port == nullptr || info == nullptr)
    return 1;
  // A scripted error returns before the block is written, so the caller's bytes stay as they were.
  if (behaviour.devInfoResult != 0)
    return behaviour.devInfoResult;
  info->Bytes[TDevInfoBlock::CodeByteAt] = behaviour.codeByte;
  info->SetModelNumber(behaviour.modelNumber);
  return 0;
}
