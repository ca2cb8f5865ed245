// The grammar of the program's command lines, its own and the forwarded
// ones. The switch states live in the main window and carry over from one
// command line to the next.
#pragma once

#include <functional>

#include "vcl/AnsiString.h"
#include "vcl/UnicodeString.h"

struct TCommandLineState {
  // Value switches "-n", "-p", "-s", "-h": 0 none, 1 waiting, 2 taken.
  int SwitchN = 0;
  int SwitchP = 0;
  int SwitchS = 0;
  int SwitchH = 0;
  vcl::AnsiString PortName;
  vcl::AnsiString PortSpeed = "20000";
  vcl::AnsiString SValue;
  vcl::AnsiString HValue;
  bool ConnectMark = false;
  bool AutoRunMark = false;
};

// What the grammar asks of the main window.
struct TCommandLineTarget {
  vcl::UnicodeString ReflectIniPath;  // etc_gui/reflect.ini beside the program
  std::function<bool()> FirstActivationDone;
  std::function<void()> PostConnect;
  std::function<void()> CheckDeviceOn;
  std::function<void(const vcl::UnicodeString&)> SetCaption;
  std::function<void(const vcl::UnicodeString&)> OpenModuleFile;
  std::function<void(const vcl::UnicodeString&)> OpenPdfFile;
  std::function<void(const vcl::UnicodeString&)> OpenTraceFile;
};

// A host name or address of at most 253 characters (letters, digits, '.',
// '-', '_', ':' for IPv6), not starting with '-'.
bool IsHostOrAddress(const vcl::UnicodeString& text);
// A decimal port 1..65535.
bool IsPortNumber(const vcl::UnicodeString& text);

class TCommandLineHandler {
public:
  static constexpr int MaxCaption = 127;

  TCommandLineHandler(TCommandLineState& state, const TCommandLineTarget& target) : state_(state), target_(target) {}

  // Every argument after the first (the program path).
  void Handle(const char16_t* commandLine);

private:
  bool TakeValue(const vcl::UnicodeString& arg);
  void WriteHardware(const char* key, const vcl::AnsiString& value);

  TCommandLineState& state_;
  const TCommandLineTarget& target_;
};
