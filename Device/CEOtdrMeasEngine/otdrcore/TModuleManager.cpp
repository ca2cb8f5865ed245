/*
 * Loads the engine's libraries through one counted list and fills entry points from them. The
 * binders go through LoadModuleNarrow to LoadModule, which either shares an entry already listed
 * under the same path or loads the library and lists it with a count of 1. ReleaseModule undoes
 * one such reference. The link and measurement pointers land in the TInstrument passed in, while
 * the analysis handle and service stay here for RunAnalysis, which needs BindAnalysisModule first.
 */
#include "otdrcore/TModuleManager.h"

#include "otdrcore/EngineLog.h"
#include "otdrcore/TInstrument.h"
#include "utility/TLogFile.h"

namespace {

template <class Proc>
Proc Lookup(HMODULE module, const char* name)
{
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

}  // namespace

TModuleManager::TModuleManager(const char* shareFolder, const char* libFolder, const char* etcFolder)
    : ShareFolder(shareFolder), LibFolder(libFolder), EtcFolder(etcFolder)
{}

TModuleManager::~TModuleManager()
{
  // Every library still loaded is freed once.
  for (const auto& entry : entries_)
    FreeLibrary(entry->Handle);
  entries_.clear();
}

bool TModuleManager::LoadModule(HMODULE& slot, const std::u16string& path, const char* narrowPath)
{
  // The old library goes before the new one is sought, so a failed load leaves the slot null. If
  // the slot held the last reference to this same path, the library is unloaded and loaded afresh.
  if (slot != nullptr) {
    ReleaseModule(slot);
    slot = nullptr;
  }
  // Paths match as exact text. Binding one path twice gives Count 2: the first release lowers it
  // to 1, the second frees the library.
  for (const auto& entry : entries_) {
    if (entry->WidePath == path) {
      slot = entry->Handle;
      ++entry->Count;
      return true;
    }
  }
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    LogError('M', "error loading module:", narrowPath);
    return false;
  }
  // The library logs through the engine's logger from now on.
  if (auto init = Lookup<DllInitProc>(module, "DllInit"))
    init(EngineLog());
  auto entry = std::make_unique<Entry>();
  entry->Handle = module;
  entry->NarrowPath = narrowPath;
  entry->WidePath = path;
  entries_.push_back(std::move(entry));
  slot = module;
  LogMessage('M', "module loaded:", narrowPath);
  return true;
}

bool TModuleManager::LoadModuleNarrow(HMODULE& slot, const char* path)
{
  const char* narrow = path == nullptr ? "" : path;
  const TwString wide = ToWideString(TString(narrow));
  return LoadModule(slot, std::u16string(wide.c_str()), narrow);
}

void TModuleManager::ReleaseModule(HMODULE handle)
{
  if (handle == nullptr)
    return;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->Handle != handle)
      continue;
    if (--(*it)->Count > 0)
      return;
    // The handle was passed by value, so it outlives the erased entry.
    entries_.erase(it);
    FreeLibrary(handle);
    return;
  }
  // A handle without an entry is freed directly.
  FreeLibrary(handle);
}

void TModuleManager::AddReference(HMODULE handle)
{
  for (const auto& entry : entries_) {
    if (entry->Handle == handle) {
      ++entry->Count;
      return;
    }
  }
}

int32_t TModuleManager::CountOf(HMODULE handle) const
{
  for (const auto& entry : entries_)
    if (entry->Handle == handle)
      return entry->Count;
  return 0;
}

bool TModuleManager::BindLinkLibrary(const char* path, TInstrument& instrument)
{
  // Starts null, so nothing is released here; a library the instrument already holds must be
  // released by the caller before its handle is overwritten.
  HMODULE module = nullptr;
  if (!LoadModuleNarrow(module, path))
    return false;
  instrument.Connect = Lookup<ConnectProc>(module, "Connect");
  instrument.ConnectEx = GetProcAddress(module, "ConnectEx");
  instrument.GetDevInfo = Lookup<GetDevInfoProc>(module, "GetDevInfo");
  instrument.LinkLibrary = module;
  return true;
}

bool TModuleManager::BindMeasurementModule(const char* path, TInstrument& instrument, bool addDevice)
{
  HMODULE module = nullptr;
  if (!LoadModuleNarrow(module, path))
    return false;
  // Device stays 0 without addDevice or when the module lacks MD_AddDevice.
  instrument.Device = 0;
  if (addDevice) {
    if (auto add = Lookup<MD_AddDeviceProc>(module, "MD_AddDevice"))
      instrument.Device = add();
  }
  instrument.MD_InitDevice = Lookup<MD_InitDeviceProc>(module, "MD_InitDevice");
  instrument.MD_InitMeasure = Lookup<MD_InitMeasureProc>(module, "MD_InitMeasure");
  instrument.MD_MeasFull = Lookup<MD_MeasFullProc>(module, "MD_MeasFull");
  instrument.MD_MeasStep = Lookup<MD_MeasStepProc>(module, "MD_MeasStep");
  instrument.MD_ServiceFunction = Lookup<MD_ServiceFunctionProc>(module, "MD_ServiceFunction");
  instrument.MD_SetCooling = GetProcAddress(module, "MD_SetCooling");
  instrument.MD_DeleteDevice = Lookup<MD_DeleteDeviceProc>(module, "MD_DeleteDevice");
  instrument.MeasModule = module;
  return true;
}

bool TModuleManager::BindAnalysisModule(const char* path)
{
  if (!LoadModuleNarrow(AnalysisHandle, path)) {
    // LoadModule has already released the previous library, so its service pointer must not
    // survive.
    AnalysisService = nullptr;
    return false;
  }
  AnalysisService = Lookup<AnalysisServiceProc>(AnalysisHandle, "ServiceFunction");
  return true;
}

int32_t TModuleManager::RunAnalysis(int32_t code, void* request)
{
  uint32_t flags = 0;
  // Without a bound service the answer is 0, as no analysis ran.
  if (AnalysisService == nullptr)
    return 0;
  try {
    return AnalysisService(static_cast<uint32_t>(code), &flags, static_cast<TAutoData*>(request));
  } catch (...) {
    LogError('M', "error doing auto.", "");
    return 881;
  }
}
