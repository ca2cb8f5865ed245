// The plug-in's outside face: identity queries, the log hand-over and the
// one service, the file manager window run modally for the host.
#include <windows.h>

#include <cstring>

#include "PluginHostRecord.h"
#include "TfrmFilesRapi.h"
#include "Vcl_util/LumivexGlobals.h"
#include "vcl/TApplication.h"

namespace {

const char kClassGuid[] = "{B16AA15C-53F8-4873-B8BF-3D8A22A8227F}";
const char kPluginName[] = "Device (ActiveSync) File Manager";
constexpr int kPluginResKey = 11007;
constexpr int kServiceFileManager = 1;

int CopyPluginText(const char* text, char* dst, const unsigned* size)
{
  const size_t needed = std::strlen(text) + 1;
  if (!dst || !size || *size < needed)
    return 0;
  std::memcpy(dst, text, needed);
  return static_cast<int>(needed);
}

// Puts the library's own application object back however the call ends.
struct ApplicationSwap {
  explicit ApplicationSwap(vcl::TApplication* host) : own(vcl::Application) { vcl::Application = host; }
  ~ApplicationSwap() { vcl::Application = own; }
  vcl::TApplication* own;
};

}  // namespace

extern "C" {

__declspec(dllexport) TfrmFilesRapi* _frmFilesRapi = nullptr;

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    LogFile = nullptr;
    _frmFilesRapi = nullptr;
  } else if (reason == DLL_PROCESS_DETACH) {
    delete _frmFilesRapi;
    _frmFilesRapi = nullptr;
  }
  return TRUE;
}

__declspec(dllexport) TLogFile* _DllInit(TLogFile* log)
{
  LogFile = log;
  _frmFilesRapi = nullptr;
  return log;
}

__declspec(dllexport) int _get_plugin_class_guid(char* dst, unsigned* size)
{
  return CopyPluginText(kClassGuid, dst, size);
}

__declspec(dllexport) int _get_plugin_name(char* dst, unsigned* size) { return CopyPluginText(kPluginName, dst, size); }

__declspec(dllexport) int _get_plugin_res_key() { return kPluginResKey; }

__declspec(dllexport) int _ServiceFunction(int code, vcl::TApplication** app, PluginHostRecord* host)
{
  if (code != kServiceFileManager)
    return 0;
  ApplicationSwap swap(app && *app ? *app : vcl::Application);
  int result = 0;
  try {
    _frmFilesRapi = new TfrmFilesRapi(vcl::Application, host);
    if (_frmFilesRapi->Connected())
      result = _frmFilesRapi->ShowModal() == vcl::mrOk ? 1 : 0;
  } catch (...) {
    // Nothing leaves an export; the window reported what it could.
    result = 0;
  }
  delete _frmFilesRapi;
  _frmFilesRapi = nullptr;
  return result;
}

}  // extern "C"
