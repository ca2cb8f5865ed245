// A link library whose connection takes its time: _Connect waits for the
// named event "link_slow_release" and then reports a port that did not
// open, as a line that never answers does.
#include <windows.h>

#include "link/TPort.h"

namespace {

class TSlowPort : public TPort {
public:
  int Open() override
  {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, u"link_slow_release");
    WaitForSingleObject(release, 30000);
    CloseHandle(release);
    Status = 1;
    return Status;
  }
};

}  // namespace

class TLogFile;

extern "C" {

// The type the host calls it through, though the log goes unused.
__declspec(dllexport) void _DllInit(TLogFile*) {}

__declspec(dllexport) int _Connect(TPort** out, const char* name, int speed, int param)
{
  auto* port = new TSlowPort;
  *out = port;
  port->SetParams(name, speed, param);
  return port->Open();
}

__declspec(dllexport) int _GetDevInfo(TPort*, uint8_t*) { return 3; }

__declspec(dllexport) int _ServiceFunction() { return 0; }

}  // extern "C"
