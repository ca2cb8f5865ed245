/*
 * Applies a command line to the program: Handle walks the arguments, records switches in state_
 * and sends values and files to the callbacks of target_. A switch that needs a value only sets
 * its state to 1; TakeValue gives it a later argument and sets the state to 2. Values of -n and -p
 * are checked and then written to the ini file by WriteHardware. Callbacks are tested before use,
 * so an unset one skips its step.
 */
#include "TCommandLineHandler.h"

#include <windows.h>
#include "win/user.h"

#include "TCommandLine.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "Vcl_util/UserIniFile.h"
#include "utility/TIni.h"
#include "vcl/StringFunctions.h"

using vcl::AnsiString;
using vcl::UnicodeString;

// Checks the characters only; nothing is resolved. The empty test comes first because text[1], the
// first character, must exist. unit_7:5000 passes; a quoted name fails, as NextArgW keeps the
// quotes.
bool IsHostOrAddress(const UnicodeString& text)
{
  if (text.IsEmpty() || text.Length() > 253 || text[1] == u'-')
    return false;
  for (int i = 1; i <= text.Length(); ++i) {
    const char16_t c = text[i];
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'-' || c == u'_' || c == u':';
    if (!ok)
      return false;
  }
  return true;
}

bool IsPortNumber(const UnicodeString& text)
{
  // Five digits at most keep value below 100000, so it cannot overflow; 65536 then fails the
  // range, while 00080 passes as 80.
  if (text.IsEmpty() || text.Length() > 5)
    return false;
  int value = 0;
  for (int i = 1; i <= text.Length(); ++i) {
    if (text[i] < u'0' || text[i] > u'9')
      return false;
    value = value * 10 + (text[i] - u'0');
  }
  return value >= 1 && value <= 65535;
}

void TCommandLineHandler::WriteHardware(const char* key, const AnsiString& value)
{
  TIni ini;
  // Nothing is saved after an unreadable load, as ini would then lack the file's other settings.
  if (LoadUserIni(ini, target_.ReflectIniPath) == TUserIniState::Unreadable) {
    LogError('D', "settings not stored, file unreadable:", AnsiString(target_.ReflectIniPath).c_str());
    return;
  }
  TIniSection* hardware = ini.AddSection("hardware");
  hardware->SetString("port_type", "TCPS");
  hardware->SetString(key, value.c_str());
  if (SaveUserIni(ini, target_.ReflectIniPath) == 4) {
    const UnicodeString text = StringResource ? StringResource->GetString(3103) : UnicodeString();
    const UnicodeString caption = StringResource ? StringResource->GetString(3001) : UnicodeString();
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK);
  }
}

bool TCommandLineHandler::TakeValue(const UnicodeString& arg)
{
  if (arg.IsEmpty())
    return false;
  // With several switches waiting, the order of these tests decides: -p -n unit7 5000 gives unit7
  // to -n and 5000 to -p. Refused values still return true, so Handle does not go on to open them
  // as files.
  if (state_.SwitchN == 1) {
    state_.SwitchN = 2;
    state_.PortName = AnsiString(arg);
    // Only a host or an address goes into the settings the link reads.
    if (!IsHostOrAddress(arg)) {
      LogError('D', "command line: not a host or address:", state_.PortName.c_str());
      return true;
    }
    WriteHardware("port_name", state_.PortName);
    if (target_.CheckDeviceOn)
      target_.CheckDeviceOn();
    return true;
  }
  if (state_.SwitchP == 1) {
    state_.SwitchP = 2;
    if (!IsPortNumber(arg)) {
      LogError('D', "command line: not a port number:", AnsiString(arg).c_str());
      return true;
    }
    state_.PortSpeed = AnsiString(arg);
    WriteHardware("port_speed", state_.PortSpeed);
    return true;
  }
  if (state_.SwitchS == 1) {
    state_.SwitchS = 2;
    state_.SValue = AnsiString(arg);
    return true;
  }
  if (state_.SwitchH == 1) {
    state_.SwitchH = 2;
    state_.HValue = AnsiString(arg);
    UnicodeString caption = UnicodeString(u"OTDR ") + arg;
    if (caption.Length() > MaxCaption)
      caption.SetLength(MaxCaption);
    if (target_.SetCaption)
      target_.SetCaption(caption);
    return true;
  }
  return false;
}

void TCommandLineHandler::Handle(const char16_t* commandLine)
{
  TCommandLine line(commandLine);
  line.NextArgW();
  bool moduleFiles = false;
  for (char16_t* next = line.NextArgW(); next != nullptr; next = line.NextArgW()) {
    const UnicodeString arg(next);
    const auto is = [&](const char16_t* name) { return vcl::AnsiSameText(arg, UnicodeString(name)); };
    if (is(u"-n")) {
      state_.SwitchN = 1;
    } else if (is(u"-p")) {
      state_.SwitchP = 1;
    } else if (is(u"-s")) {
      state_.SwitchS = 1;
    } else if (is(u"-h")) {
      state_.SwitchH = 1;
    } else if (is(u"-m")) {
      state_.ConnectMark = true;
      if (target_.FirstActivationDone && target_.FirstActivationDone() && target_.PostConnect)
        target_.PostConnect();
    } else if (is(u"-t")) {
      // The flag is tested before the extension, so a .pdf behind -t also goes to OpenModuleFile.
      moduleFiles = true;
    } else if (TakeValue(arg)) {
    } else if (is(u"/AUTO")) {
      state_.AutoRunMark = true;
    } else if (moduleFiles) {
      if (target_.OpenModuleFile)
        target_.OpenModuleFile(arg);
    } else {
      // Positions count from 1: run1.PDF has its dot at 5 and length 8, so 4 characters, .PDF, are
      // compared without regard to case.
      const int dot = arg.LastDelimiter(u".");
      const UnicodeString ext = dot > 0 ? arg.SubString(dot, arg.Length() - dot + 1) : UnicodeString();
      if (vcl::AnsiSameText(ext, u".pdf")) {
        if (target_.OpenPdfFile)
          target_.OpenPdfFile(arg);
      } else if (target_.OpenTraceFile) {
        target_.OpenTraceFile(arg);
      }
    }
  }
}
