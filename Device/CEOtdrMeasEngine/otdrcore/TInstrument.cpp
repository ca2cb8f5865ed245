/*
 * Ties a connected unit's link port, measurement module and model configuration into one lifetime.
 * The model number picks a section of the model ini, which yields the library, image and settings
 * paths. InitModel stores the number found in DevInfo, reads that section, binds the module
 * library, gives it the port and rebuilds Unit from the unit file. Port and ModulePort may be the
 * same object, so code that deletes either compares them first. Libraries are counted through
 * Modules, and a device or port is deleted before the reference to its library is returned.
 */
#include "otdrcore/TInstrument.h"

#include <cstdio>
#include <string>

#include "link/TPort.h"
#include "otdrcore/ConfigPaths.h"
#include "otdrcore/EngineLog.h"
#include "otdrcore/TModuleManager.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"

namespace {

// A source path for a working copy, re-targeted only when it changed.
void Retarget(TFileWorkCopy& copy, const TString& path)
{
  if (copy.SourcePath != path.c_str())
    copy.Reset(path.c_str(), copy.Prefix);
}

// Sixteen bytes hold the longest case, "-2147483648", which needs 12 with its terminator.
TString Decimal(int32_t value)
{
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return TString(text);
}

}  // namespace

TInstrument::TInstrument(const char* libFolder, const char* etcFolder)
    : LibFolder(libFolder), EtcFolder(etcFolder), Version("v1.01T ")
{
  // The copies must exist before ReadModelFile runs, because it retargets two of them.
  LaserFileCopy = std::make_unique<TFileWorkCopy>();
  MeasFileCopy = std::make_unique<TFileWorkCopy>();
  UnitFileCopy = std::make_unique<TFileWorkCopy>();
  ModelIniPath = JoinPath(EtcFolder.c_str(), "Model.ini");
  UnitFileCopy->Reset(JoinPath(EtcFolder.c_str(), "unit.ini").c_str(), UnitFileCopy->Prefix);
  UnitPatchPath = JoinPath(EtcFolder.c_str(), "unit_patch.ini");
  ReadModelFile(ModelIniPath.c_str(), true);
  Trace = std::make_unique<TSorData>();
  DevInfo = std::make_unique<TDevInfoBlock>();
  DevInfo->SetWord(TDevInfoBlock::DspStartAt, 256);
  DevInfo->SetWord(TDevInfoBlock::ResetWordAt, 1024);
  RangeView = std::make_unique<TRangeView>();
  Unit = std::make_unique<TUnitOTDR>();
  Unit->LoadFile(UnitFileCopy->EffectivePath().c_str());
}

TInstrument::~TInstrument()
{
  // The device holds the port, so the module goes before the ports, and the link library's own
  // reference goes last.
  Unit.reset();
  DevInfo.reset();
  Trace.reset();
  RangeView.reset();
  ReleaseMeasurementModule(true);
  DeletePort();
  ReleaseLinkLibrary();
  UnitFileCopy.reset();
  MeasFileCopy.reset();
  LaserFileCopy.reset();
}

// Closes the port but deletes it only if the module does not hold it. Otherwise ModulePort keeps
// the object until HandPortToModule or DeletePort removes it.
void TInstrument::RetirePort()
{
  if (Port == nullptr)
    return;
  Port->Close();
  if (Port != ModulePort)
    delete Port;
  Port = nullptr;
}

void TInstrument::DeletePort()
{
  // When both pointers name one object this delete is skipped, so the object is freed once, by the
  // next delete.
  if (ModulePort != Port)
    delete ModulePort;
  delete Port;
  Port = nullptr;
  ModulePort = nullptr;
  if (ModulePortLibrary != nullptr && Modules != nullptr)
    Modules->ReleaseModule(ModulePortLibrary);
  ModulePortLibrary = nullptr;
}

// Makes the module's port follow Port. The extra reference on LinkLibrary keeps the port's code
// loaded after ReleaseLinkLibrary gives up the other one; the old port is deleted before its own
// reference is returned.
void TInstrument::HandPortToModule()
{
  if (ModulePort == Port)
    return;
  delete ModulePort;
  if (ModulePortLibrary != nullptr && Modules != nullptr)
    Modules->ReleaseModule(ModulePortLibrary);
  ModulePort = Port;
  ModulePortLibrary = nullptr;
  if (ModulePort != nullptr && LinkLibrary != nullptr && Modules != nullptr) {
    Modules->AddReference(LinkLibrary);
    ModulePortLibrary = LinkLibrary;
  }
}

void TInstrument::ReleaseLinkLibrary()
{
  if (LinkLibrary != nullptr && Modules != nullptr)
    Modules->ReleaseModule(LinkLibrary);
  LinkLibrary = nullptr;
  // These pointers lead into the released library and must not outlive it.
  Connect = nullptr;
  ConnectEx = nullptr;
  GetDevInfo = nullptr;
}

// Device 0 is the default device and is deleted only when the caller asks for it; a nonzero handle
// is deleted regardless. MD_DeleteDevice has to run while the module is still loaded.
void TInstrument::ReleaseMeasurementModule(bool deleteDefaultDevice)
{
  if (MD_DeleteDevice != nullptr && MeasModule != nullptr && (Device != 0 || deleteDefaultDevice))
    MD_DeleteDevice(Device);
  if (MeasModule != nullptr && Modules != nullptr)
    Modules->ReleaseModule(MeasModule);
  MeasModule = nullptr;
  Device = 0;
  MD_InitDevice = nullptr;
  MD_InitMeasure = nullptr;
  MD_MeasFull = nullptr;
  MD_MeasStep = nullptr;
  MD_ServiceFunction = nullptr;
  MD_SetCooling = nullptr;
  MD_DeleteDevice = nullptr;
  IdentText1 = nullptr;
  IdentText2 = nullptr;
}

// With readActual false, ModelCode stays as the caller set it. False is returned only when the
// file cannot be loaded, and then the paths keep their previous values.
bool TInstrument::ReadModelFile(const char* path, bool readActual)
{
  TIni ini(path);
  if (ini.Load() != 0)
    return false;
  if (readActual)
    ModelCode = ini.GetInt("ACTUAL", "MODEL", 500);
  char name[16];
  std::snprintf(name, sizeof name, "%ld", static_cast<long>(ModelCode));
  TIniSection* section = ini.FindSection(name);
  if (section == nullptr) {
    // ModelCode itself changes here, so a caller that stores or compares it afterwards sees 665
    // instead of the number it asked for.
    ModelCode = 665;
    section = ini.AddSection("665");
  }
  TIniSection& s = *section;
  ModuleLibraryPath = JoinPath(LibFolder.c_str(), s.GetString("FDLL", ""));
  DspImagePath = JoinPath(LibFolder.c_str(), s.GetString("FDSP", ""));
  DspKindText = s.GetString("FTYP", "");
  SettingsFilePath = JoinPath(EtcFolder.c_str(), s.GetString("FILE", ""));
  Retarget(*LaserFileCopy, JoinPath(EtcFolder.c_str(), s.GetString("FINILAS", "")));
  PresetFilePath = JoinPath(EtcFolder.c_str(), s.GetString("FDEFINILAS", ""));
  Retarget(*MeasFileCopy, JoinPath(EtcFolder.c_str(), s.GetString("FMEAS", "")));
  AutoSetupFilePath = JoinPath(EtcFolder.c_str(), s.GetString("FAUTOINI", ""));
  ModelClass = s.GetInt("CLASS", 500);
  return true;
}

// Reading the file back after the save brings ModelCode and the paths in line with the stored
// number. A failed save sets ErrorCode 9, a failed load leaves ErrorCode alone.
bool TInstrument::StoreModel(const char* path, int32_t number)
{
  TIni ini(path);
  if (ini.Load() != 0)
    return false;
  ini.SetInt("ACTUAL", "MODEL", number);
  if (ini.Save() != 0) {
    ErrorCode = 9;
    return false;
  }
  ReadModelFile(path, true);
  return true;
}

bool TInstrument::SyncModel()
{
  // The number comes from DevInfo, hence the false below: the file's ACTUAL entry must not replace
  // it. The resulting paths go back into DevInfo, the block that MD_InitDevice receives.
  ModelCode = DevInfo->ModelNumber();
  if (!ReadModelFile(ModelIniPath.c_str(), false))
    return false;
  DevInfo->SetText(TDevInfoBlock::SettingsPathAt, TDevInfoBlock::SettingsPathSize,
                   MeasFileCopy->EffectivePath().c_str());
  DevInfo->SetText(TDevInfoBlock::DspPathAt, TDevInfoBlock::DspPathSize, DspImagePath.c_str());
  DevInfo->SetText(TDevInfoBlock::DspKindAt, TDevInfoBlock::DspKindSize, DspKindText.c_str());
  return true;
}

bool TInstrument::BindMeasurementModule()
{
  // A new binding takes the place of the previous one; the library is
  // released after the new binding so that the same module stays loaded.
  const HMODULE previous = MeasModule;
  if (previous != nullptr && Device != 0 && MD_DeleteDevice != nullptr)
    MD_DeleteDevice(Device);
  // Cleared so that ReleaseMeasurementModule just resets Device and the function pointers; the
  // reference kept in previous is returned after the new binding.
  MeasModule = nullptr;
  ReleaseMeasurementModule(false);
  const bool bound =
      Modules != nullptr && Modules->BindMeasurementModule(ModuleLibraryPath.c_str(), *this, !UseDefaultDevice);
  if (previous != nullptr && Modules != nullptr)
    Modules->ReleaseModule(previous);
  if (!bound) {
    LogError('D', "InitOTDR", "!LoadMeasModule");
    return false;
  }
  if (!UseDefaultDevice) {
    char prefix[32];
    // The device handle in the prefix gives devices that exist side by side separate working
    // copies.
    std::snprintf(prefix, sizeof prefix, "%p_", reinterpret_cast<void*>(Device));
    LaserFileCopy->SetPrefix(prefix);
    MeasFileCopy->SetPrefix(prefix);
    UnitFileCopy->SetPrefix(prefix);
  }
  return true;
}

bool TInstrument::InitModel()
{
  ModelCode = DevInfo->ModelNumber();
  LogMessage('D', "InitOTDR", (TString("Model = ") + Decimal(ModelCode)).c_str());
  StoreModel(ModelIniPath.c_str(), ModelCode);
  // Drops the 9 a failed StoreModel may have left, so an unwritable model file does not stop the
  // start here.
  ErrorCode = 0;
  SyncModel();
  if (!BindMeasurementModule()) {
    ErrorCode = 24;
    LogError('D', "InitOTDR", "!Assign");
    return false;
  }
  if (MD_ServiceFunction != nullptr) {
    int32_t code = DevInfo->CodeByte();
    const TString* settings = &SettingsFilePath;
    MD_ServiceFunction(Device, 18, &code, &settings);
  }
  if (MD_InitDevice != nullptr) {
    ErrorCode = MD_InitDevice(Device, Port, reinterpret_cast<uint8_t*>(DevInfo.get()));
    // The module now works on this port; an older one it held can go.
    HandPortToModule();
    // Checked after the handover, since the module has been given the port even when its
    // initialisation fails.
    if (ErrorCode != 0) {
      LogError('D', "InitOTDR1", (TString("error = ") + Decimal(ErrorCode)).c_str());
      return false;
    }
  }
  Unit.reset();
  TUnitOTDR* moduleUnit = nullptr;
  if (MD_ServiceFunction != nullptr) {
    int32_t scratch = 0;
    MD_ServiceFunction(Device, 3, &scratch, &moduleUnit);
  }
  const std::string unitPath = UnitFileCopy->EffectivePath();
  if (moduleUnit != nullptr) {
    // The correction file wins over the module's own values.
    moduleUnit->ApplyPatch(UnitPatchPath.c_str());
    // A text that does not start with a number counts as 0; an empty one leaves the number in
    // DevInfo as it is.
    if (!moduleUnit->MN.IsEmpty()) {
      int32_t number = 0;
      if (std::sscanf(moduleUnit->MN.c_str(), "%d", &number) != 1)
        number = 0;
      DevInfo->SetModelNumber(static_cast<uint16_t>(number));
    }
    // Also true when ReadModelFile fell back to 665, since DevInfo still holds the device's
    // number.
    if (DevInfo->ModelNumber() != ModelCode) {
      SyncModel();
      int32_t zero = 0;
      TDevInfoBlock* info = DevInfo.get();
      if (MD_ServiceFunction != nullptr)
        MD_ServiceFunction(Device, 29, &zero, &info);
    }
  }
  StoreModel(ModelIniPath.c_str(), ModelCode);
  // Without a module description the unit file of the last connection stays.
  if (moduleUnit != nullptr)
    moduleUnit->WriteToIni(unitPath.c_str());
  // Unit is loaded from the file just written, so it is an object of its own and not the module's
  // moduleUnit.
  Unit = std::make_unique<TUnitOTDR>();
  Unit->LoadFile(unitPath.c_str());
  if (ErrorCode != 0) {
    LogError('D', "InitOTDR2", (TString("error = ") + Decimal(ErrorCode)).c_str());
    return false;
  }
  return true;
}

TString GetLaserFilePath(const TInstrument& instrument)
{
  if (!instrument.LaserFileCopy)
    return TString();
  return TString(instrument.LaserFileCopy->EffectivePath().c_str());
}
