// Helper process for the named-object tests. Commands (argv[1]):
//   create-event NAME          exit 1 when the event existed, 0 when new
//   set-event NAME             opens and sets the event
//   wait-event NAME MS         exit 0 when signalled within MS, 1 on time-out
//   open-event NAME            exit 0 when it opens, 3 on ERROR_FILE_NOT_FOUND
//   hold-mutex NAME READY      takes the mutex, sets event READY, sleeps
//   hold-event NAME READY      creates the event, sets event READY, sleeps
// Exit code 2: the object could not be made or opened.
#include <windows.h>

#include "standin/text.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::u16string Wide(const char* text) { return win::Utf8ToUtf16(text); }

int SignalAndSleep(const char* readyName)
{
  HANDLE ready = OpenEventW(EVENT_ALL_ACCESS, FALSE, Wide(readyName).c_str());
  if (!ready || !SetEvent(ready))
    return 2;
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return 2;
  std::string command = argv[1];
  std::u16string name = Wide(argv[2]);
  if (command == "create-event") {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    if (!event)
      return 2;
    return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
  }
  if (command == "set-event") {
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
    return event && SetEvent(event) ? 0 : 2;
  }
  if (command == "wait-event" && argc > 3) {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (!event)
      return 2;
    DWORD result = WaitForSingleObject(event, static_cast<DWORD>(std::atoi(argv[3])));
    return result == WAIT_OBJECT_0 ? 0 : result == WAIT_TIMEOUT ? 1 : 2;
  }
  if (command == "open-event") {
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
    if (event)
      return 0;
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 3 : 2;
  }
  if (command == "hold-mutex" && argc > 3) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
      return 2;
    return SignalAndSleep(argv[3]);
  }
  if (command == "hold-event" && argc > 3) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    if (!event)
      return 2;
    return SignalAndSleep(argv[3]);
  }
  return 2;
}
