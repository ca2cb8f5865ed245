/*
 * Connects to the instrument in the background: it reads the port settings, loads the link
 * library, opens the port and queries the device. Each step needs the one before it, and the first
 * failure ends the run through Finish. Status is 0 while connecting, 1 on success and 2 on
 * failure.
 */
#include "TDeviceConnectionThread.h"

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"

TDeviceConnectionThread::TDeviceConnectionThread(TOTDR* instrument) : TThread(true), instrument_(instrument) {}

TDeviceConnectionThread::~TDeviceConnectionThread()
{
  // Execute tests Terminated between steps, so this wait lasts until the step in progress returns.
  if (Started() && !Finished()) {
    Terminate();
    WaitFor();
  }
}

void TDeviceConnectionThread::Finish(int status, int state)
{
  // After termination the instrument's state and status are left alone.
  if (Terminated())
    return;
  instrument_->SetStateText(state, false);
  instrument_->SetConnectionStatus(status);
}

void TDeviceConnectionThread::Execute()
{
  TOTDR& otdr = *instrument_;
  otdr.SetConnectionStatus(0);
  TIni ini((otdr.ProgramFolder + "etc\\otdr_reflect.ini").c_str());
  ini.Load();  // keys keep their defaults when it does not load
  if (Terminated())
    return;
  const TString portType(ini.GetString("hardware", "port_type", ""));
  const TString library(portType.IsEmpty() ? "" : ini.GetString("port", portType.c_str(), ""));
  // An empty name ends here too, but without a log entry.
  if (!IsPlainLibraryName(library.c_str())) {
    if (!library.IsEmpty())
      LogError('M', "link library refused, not a plain file name:", library.c_str());
    Finish(2, 2);
    return;
  }
  if (Modules == nullptr || !Modules->Loader()->LoadLink(vcl::AnsiString(library.c_str()).ToUnicode(), &otdr)) {
    Finish(2, 2);
    return;
  }
  if (Terminated())
    return;
  const TString portName(ini.GetString("hardware", "port_name", "COM1"));
  const int speed = ini.GetInt("hardware", "port_speed", 9600);
  if (otdr.Connect(portName.c_str(), speed, 800) != 0) {
    Finish(2, 3);
    return;
  }
  if (Terminated())
    return;
  if (otdr.GetDevInfo() != 0) {
    Finish(2, 1);
    return;
  }
  if (Terminated())
    return;
  // Success is reported the other way round here: Connect and GetDevInfo return 0 for success,
  // InitDevice returns 0 for failure.
  if (otdr.InitDevice() == 0) {
    Finish(2, 6);
    return;
  }
  if (Terminated())
    return;
  int scratch = 0;
  if (otdr.CallService(MeasService::ModuleName, &scratch, &otdr.NameText) == 0 ||
      otdr.CallService(MeasService::ModuleValue, &scratch, &otdr.Service2Value) == 0) {
    Finish(2, 7);
    return;
  }
  Finish(1, 0);
}
