/*
 * Loads the program's optional libraries, one per slot, and looks up their functions by name. The
 * service functions of the auto and info libraries are kept in this object; those of the link and
 * measuring libraries go into the instrument passed in. Loading goes through LoadModule, which
 * replaces what the slot held, runs _DllInit where asked and puts the number format back. FreeAll
 * empties the slots, though the link library itself may stay loaded for a while after the object
 * is gone.
 */
#include "TModuleDll.h"

#include "win/user.h"

#include <clocale>
#include <cstring>
#include <thread>

#include "LumivexGlobals.h"
#include "TOTDR.h"
#include "TStringResource.h"
#include "vcl/AnsiString.h"
#include "vcl/FormatSettings.h"

using vcl::AnsiString;
using vcl::UnicodeString;

namespace {

using DllInitFunction = void (*)(TLogFile*);

// Libraries may change the number format when they load; the program reads
// and writes numbers with '.'.
void RestoreDecimalPoint()
{
  vcl::FormatSettings.DecimalSeparator = u'.';
  std::setlocale(LC_NUMERIC, "C");
}

template <typename T>
T Entry(HMODULE module, const char* name)
{
  // A function the library does not export comes back null and is stored as null.
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

}  // namespace

// Accepts a bare file name such as "a.dll"; null, an empty name, "." and "..", and names with a
// separator or a drive colon are refused.
bool IsPlainLibraryName(const char* name)
{
  if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return false;
  return std::strpbrk(name, "\\/:") == nullptr;
}

TModuleDll::TModuleDll(const UnicodeString& baseFolder) : base_(baseFolder) {}

TModuleDll::~TModuleDll() { FreeAll(); }

UnicodeString TModuleDll::MakePath(const char16_t* subfolder, const UnicodeString& name) const
{
  // A name with a colon or a leading backslash is already a full path. Others are joined without
  // adding a separator, so the base folder must end in one: "C:\\Apps\\", "lib\\" and "a.dll" give
  // "C:\\Apps\\lib\\a.dll".
  if (name.Pos(u":") > 0 || (name.Length() > 0 && name[1] == u'\\'))
    return name;
  return base_ + subfolder + name;
}

bool TModuleDll::LoadModule(TSlot slot, const UnicodeString& path, bool showError, bool init)
{
  // The old library goes before the new one is tried, so after a failed load the slot is empty.
  if (handles_[slot] != nullptr) {
    FreeLibrary(handles_[slot]);
    handles_[slot] = nullptr;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  const AnsiString narrowPath(path);
  if (module == nullptr) {
    if (showError) {
      const UnicodeString text = StringResource ? StringResource->GetString(3204)
                                                : UnicodeString(u"Can't load file.\nSome features are disabled.");
      MessageBoxW(nullptr, text.c_str(), path.c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK);
    }
    // A miss in the auto slot without a message is not logged, because LoadAuto then tries a
    // second folder. The link and measuring slots are silent to the user but leave a log line.
    if (showError || slot == slLink || slot == slMeas)
      LogError('M', "error loading module:", narrowPath.c_str());
    RestoreDecimalPoint();
    return false;
  }
  handles_[slot] = module;
  if (init) {
    // The entry is optional; a library without it still counts as loaded.
    if (auto dllInit = reinterpret_cast<DllInitFunction>(GetProcAddress(module, "_DllInit")))
      dllInit(LogFile);
  }
  // Comes after _DllInit, which can change the number format just as loading can.
  RestoreDecimalPoint();
  LogMessage('M', "module loaded:", narrowPath.c_str());
  return true;
}

bool TModuleDll::LoadAuto(const UnicodeString& name)
{
  // Cleared first, because LoadModule frees the library this pointer leads into.
  autoService_ = nullptr;
  if (!LoadModule(slAuto, MakePath(u"lib\\", name), false, true) &&
      !LoadModule(slAuto, MakePath(u"lib_gui\\", name), true, true))
    return false;
  autoService_ = reinterpret_cast<TModuleService>(GetProcAddress(handles_[slAuto], "_ServiceFunction"));
  return true;
}

bool TModuleDll::LoadInfo(const UnicodeString& name)
{
  infoService_ = nullptr;
  if (!LoadModule(slInfo, MakePath(u"lib_gui\\", name), true, true))
    return false;
  infoService_ = reinterpret_cast<TModuleService>(GetProcAddress(handles_[slInfo], "_ServiceFunction"));
  return true;
}

bool TModuleDll::LoadLink(const UnicodeString& name, TOTDR* instrument)
{
  // The instrument is not touched unless the library has loaded.
  if (!LoadModule(slLink, MakePath(u"lib\\", name), false, true))
    return false;
  HMODULE m = handles_[slLink];
  instrument->_Connect = Entry<TOTDR::TConnectFunction>(m, "_Connect");
  instrument->_GetDevInfo = Entry<TOTDR::TGetDevInfoFunction>(m, "_GetDevInfo");
  return true;
}

bool TModuleDll::LoadMeasModule(const UnicodeString& name, TOTDR* instrument)
{
  if (!LoadModule(slMeas, MakePath(u"lib\\", name), false, true))
    return false;
  HMODULE m = handles_[slMeas];
  instrument->_InitDevice = Entry<TOTDR::TInitDeviceFunction>(m, "_InitDevice");
  instrument->_InitMeasure = Entry<TOTDR::TInitMeasureFunction>(m, "_InitMeasure");
  // Taken as a plain pointer, so whoever calls it must cast it to the right signature first.
  instrument->_MeasFull = Entry<void*>(m, "_MeasFull");
  instrument->_MeasStep = Entry<TOTDR::TMeasStepFunction>(m, "_MeasStep");
  instrument->_ServiceFunction = Entry<TOTDR::TServiceFunction>(m, "_ServiceFunction");
  instrument->_SetCooling = Entry<TOTDR::TSetCoolingFunction>(m, "_SetCooling");
  return true;
}

void TModuleDll::FreeAll()
{
  // The link library is left out of this loop because it may have to wait for its event.
  for (TSlot slot : {slAuto, slInfo, slMeas}) {
    if (handles_[slot] != nullptr) {
      FreeLibrary(handles_[slot]);
      handles_[slot] = nullptr;
    }
  }
  autoService_ = nullptr;
  infoService_ = nullptr;
  HMODULE link = handles_[slLink];
  // Cleared at once, so a second call, such as the destructor's, does not free the library again.
  handles_[slLink] = nullptr;
  if (link == nullptr)
    return;
  if (unloadEvent_ == nullptr) {
    FreeLibrary(link);
    return;
  }
  // The link library may still serve a closing port: it goes once the
  // event is set, or after five seconds.
  HANDLE event = unloadEvent_;
  // From here the thread owns the event and closes it.
  unloadEvent_ = nullptr;
  // The thread holds copies of both handles and nothing of this object, which may be destroyed
  // before the wait ends.
  std::thread([event, link] {
    WaitForSingleObject(event, 5000);
    FreeLibrary(link);
    CloseHandle(event);
  }).detach();
}
