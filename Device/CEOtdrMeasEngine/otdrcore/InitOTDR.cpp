// InitOTDR: port configuration, the link library, the port, the device's
// identification and the model step, with one result per failure.
#include <cstdio>
#include <string>

#include "link/TPort.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdrcore/EngineLog.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "otdrcore/TModuleManager.h"
#include "utility/TIni.h"

namespace {

// The failures of the scope, as whole numbers.
enum Failure : int32_t {
  // These numbers reach only the log line; the caller gets the 8xx codes that the switch at the
  // end of EngineInitOTDR maps them to.
  NoLibraryName = 1,
  LinkNotBound = 2,
  ConnectFailed = 4,
  NoIdentification = 5,
  ModelStepFailed = 6,
  NoModuleIdentity = 7,
};

std::string Decimal(long value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  return text;
}

// Passing null for %s is undefined, so a missing text becomes an empty one.
const char* TextOf(const TString* text) { return text != nullptr ? text->c_str() : ""; }

}  // namespace

// Saves the caller's choice of connection in otdr_reflect.ini, which EngineInitOTDR then loads
// again to find the library and the port. Mode 100 leaves the file as it stands. A mode without a
// case, such as 109, still loads and saves it but sets no port keys.
void WritePortConfiguration(int32_t mode, const char* text, int32_t number)
{
  if (mode == 100)
    return;
  OtdrEngine& e = Engine();
  TIni ini((e.EtcFolder + "otdr_reflect.ini").c_str());
  ini.Load();
  const std::string numberText = Decimal(number);
  const char* value = text == nullptr ? "" : text;
  TIniSection& hw = *ini.AddSection("hardware");
  switch (mode) {
  case 101:
    hw.SetString("port_type", "COM");
    hw.SetString("port_name", value);
    hw.SetString("port_speed", numberText.c_str());
    break;
  case 102:
    hw.SetString("port_type", "USB");
    break;
  case 103:
    hw.SetString("port_type", "TCP");
    hw.SetString("tcp_ip", value);
    hw.SetString("tcp_port", numberText.c_str());
    // The connect step reads only port_name and port_speed, so the address and port number are
    // repeated under those keys.
    hw.SetString("port_name", value);
    hw.SetString("port_speed", numberText.c_str());
    break;
  case 104:
    hw.SetString("port_type", "Qbz");
    break;
  default:
    break;
  }
  ini.Save();
}

// The steps run inside a lambda so that each failure can return early and still share the logging,
// port closing and code mapping below it. status and devInfoResult live outside the lambda because
// that mapping needs them.
int32_t EngineInitOTDR(int32_t mode, const char* text, int32_t number)
{
  OtdrEngine& e = Engine();
  TInstrument& in = *e.Instrument;
  TModuleManager& modules = *e.Modules;
  WritePortConfiguration(mode, text, number);

  int32_t status = 0;
  int32_t devInfoResult = 0;
  auto scope = [&]() -> int32_t {
    TIni config((e.EtcFolder + "otdr_reflect.ini").c_str());
    config.Load();
    std::string library;
    // Mode 109 takes the library name straight from text. The other modes use the stored port_type
    // as a key in the port section, so "USB" looks up port/USB.
    if (mode == 109) {
      if (text == nullptr)
        return NoLibraryName;
      library = text;
    } else {
      const std::string type = config.GetString("hardware", "port_type", "");
      library = config.GetString("port", type.c_str(), "");
    }
    // The port of an earlier call goes before a new one is made (the module
    // keeps the one it works on until it gets the new port), and the library
    // of the earlier call is released once the new binding holds its own
    // reference, so repeated calls neither leak ports nor references.
    in.RetirePort();
    const HMODULE previousLink = in.LinkLibrary;
    in.LinkLibrary = nullptr;
    const bool bound = modules.BindLinkLibrary((e.LibFolder + library.c_str()).c_str(), in);
    if (previousLink != nullptr)
      modules.ReleaseModule(previousLink);
    if (!bound) {
      // The earlier library has just been released, so its entry pointers must not stay callable.
      in.Connect = nullptr;
      in.ConnectEx = nullptr;
      in.GetDevInfo = nullptr;
      return LinkNotBound;
    }
    if (in.Connect == nullptr) {
      // A missing Connect entry counts as status 4, which the caller sees as 801 + 4 = 805.
      status = 4;
    } else if (mode == 109) {
      status = in.Connect(&in.Port, "COM1:", number, 800);
    } else {
      const std::string portName = config.GetString("hardware", "port_name", "COM1");
      const int32_t speed = config.GetInt("hardware", "port_speed", 9600);
      status = in.Connect(&in.Port, portName.c_str(), speed, 800);
    }
    if (status != 0)
      return ConnectFailed;
    // A missing GetDevInfo entry counts as 24. That number goes into the log only; the caller gets
    // 812.
    devInfoResult =
        in.GetDevInfo != nullptr ? in.GetDevInfo(in.Port, reinterpret_cast<uint8_t*>(in.DevInfo.get())) : 24;
    if (devInfoResult != 0)
      return NoIdentification;

    // The measurement calls answer kMeasResultNotConnected while this flag is 0.
    e.Connected = in.InitModel() ? 1 : 0;
    if (e.Connected == 0)
      return ModelStepFailed;

    e.Services->Instrument = &in;
    e.Services->Reload(true);
    e.Services->WriteModuleFile(0);

    if (in.MD_ServiceFunction == nullptr)
      return NoModuleIdentity;
    int32_t scratch = 0;
    // An answer of 0 from the module means failure here, the reverse of Connect and GetDevInfo,
    // where 0 means success.
    if (in.MD_ServiceFunction(in.Device, 1, &scratch, &in.IdentText1) == 0)
      return NoModuleIdentity;
    if (in.MD_ServiceFunction(in.Device, 2, &scratch, &in.IdentText2) == 0)
      return NoModuleIdentity;

    if (e.Connected) {
      const TUnitOTDR* unit = in.Unit.get();
      // Service 715 later hands out this same line. Without a unit the last two fields are empty,
      // as in "A+B++", and snprintf cuts a text too long for the buffer.
      std::snprintf(e.TextBuffer, sizeof e.TextBuffer, "%s+%s+%s+%s", TextOf(in.IdentText1), TextOf(in.IdentText2),
                    unit != nullptr ? unit->ID.c_str() : "", unit != nullptr ? unit->OMSN.c_str() : "");
      LogMessage('T', "DEV_FOUND", e.TextBuffer);
    }

    int32_t speed = 0;
    // Asked with 0 first and then with 1; a refusal does not fail the initialisation. Answers of 5
    // and 9 are logged as "5:9", and "5:" if the second is refused.
    if (in.MD_ServiceFunction(in.Device, 23, &speed, nullptr) != 0) {
      std::string line = Decimal(speed) + ":";
      speed = 1;
      if (in.MD_ServiceFunction(in.Device, 23, &speed, nullptr) != 0)
        line += Decimal(speed);
      LogMessage('T', "Device Speed ", line.c_str());
    }
    return 0;
  };

  const int32_t failure = scope();
  if (failure == 0)
    return 0;

  std::string message = Decimal(failure);
  if (failure == ConnectFailed && in.Port != nullptr)
    message += ", OS error code " + Decimal(static_cast<long>(in.Port->OsError));
  if (failure == NoIdentification)
    message += ", GetDevInfo error code " + Decimal(devInfoResult);
  LogError('T', "catched!", message.c_str());
  // Closed only after OsError has been read for the message.
  if (in.Port != nullptr)
    in.Port->Close();
  switch (failure) {
  case NoLibraryName:
    return 810;
  case LinkNotBound:
    return 811;
  case ConnectFailed:
    return 801 + status;
  case NoIdentification:
    return 812;
  case ModelStepFailed:
    // Error 3 becomes 817. Error 24 would give 838 but is reported as 870.
    return in.ErrorCode == 24 ? 870 : 814 + in.ErrorCode;
  default:
    return 813;
  }
}
