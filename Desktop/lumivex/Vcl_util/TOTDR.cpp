/*
 * Drives one instrument through function pointers bound from a link library and a measurement
 * module. The constructor reads the model and unit files; on a connection Connect sets Port,
 * GetDevInfo fills Record, and InitDevice uses both to choose, load and start the module.
 * PrepareMeasure and MeasStep then work on the shared Trace. Error holds the last initialisation
 * failure and blocks PrepareMeasure while it is not 0. A null entry point gets a fixed answer
 * instead of a call.
 */
#include "TOTDR.h"

#include <cstdio>
#include <cstring>

#include "LumivexGlobals.h"
#include "Sd_otdr/TDeviceConnectionThread.h"
#include "TModuleDll.h"
#include "TModuleUtil.h"
#include "TModules.h"
#include "TStringResource.h"
#include "link/TPort.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"
#include "vcl/Exception.h"

using vcl::AnsiString;
using vcl::UnicodeString;

const char ProductModelText[] = "VEQ-100";

namespace {

// An empty translation counts as missing, so the English text serves before a string table exists
// and for ids the table lacks.
UnicodeString Text(int id, const char16_t* english)
{
  if (StringResource != nullptr) {
    UnicodeString text = StringResource->GetString(id);
    if (!text.IsEmpty())
      return text;
  }
  return UnicodeString(english);
}

// Each conversion of the template in turn takes the next value; a value
// holding a conversion itself stays as it is.
UnicodeString FillConversions(const UnicodeString& format, const char16_t* conversion,
                              std::initializer_list<UnicodeString> values)
{
  const UnicodeString mark(conversion);
  UnicodeString rest = format;
  UnicodeString out;
  // Pos counts from 1 and gives 0 when nothing is found, so spare values are dropped. In "%s #%s
  // (%s)" the first mark is at 1; the rest, " #%s (%s)", is searched next, past the inserted
  // value.
  for (const UnicodeString& value : values) {
    const int at = rest.Pos(mark);
    if (at == 0)
      break;
    out += rest.SubString(1, at - 1) + value;
    rest = rest.SubString(at + mark.Length(), rest.Length());
  }
  return out + rest;
}

// A path of the model file into its record field, whole or not at all.
bool CopyPath(char* field, size_t size, const TString& path)
{
  // Equal length is refused too: one byte must stay for the closing zero, which the memset
  // supplies.
  if (static_cast<size_t>(path.Length()) >= size)
    return false;
  std::memset(field, 0, size);
  std::memcpy(field, path.c_str(), static_cast<size_t>(path.Length()));
  return true;
}

}  // namespace

TOTDR::TOTDR(const TString& programFolder, TTH* thresholds)
    : ProgramFolder(programFolder),
      ModelFile(programFolder + "etc\\Model.ini"),
      UnitFile(programFolder + "etc\\unit.ini"),
      UnitPatchFile(programFolder + "etc\\unit_patch.ini"),
      Trace(std::make_unique<TMeasTrace>()),
      LiveView(std::make_unique<TRangeView>()),
      Record(std::make_unique<TZRVDevInfo>()),
      Thresholds(thresholds)
{
  ReadModel(ModelFile, true);
  ReadUnitFile();
}

TOTDR::~TOTDR()
{
  // The connection thread works on this object, so it must have ended before the members go.
  StopConnection();
  if (_SetCooling != nullptr)
    _SetCooling(0);
  Unit.reset();
  Record.reset();
  Trace.reset();
  LiveView.reset();
  Port.reset();
}

void TOTDR::ReadUnitFile()
{
  // Unit is not null after this: without a readable file it stays as constructed, and the patch is
  // left out.
  Unit = std::make_unique<TUnitOTDR>();
  if (Unit->LoadFile(UnitFile.c_str()) == 1)
    Unit->ApplyPatch(UnitPatchFile.c_str());
}

// With readActual the model number comes from the file; without it the caller must have set Model.
// A load failure returns 0 before a field changes. The section name is the number in decimal.
int TOTDR::ReadModel(const TString& path, bool readActual)
{
  TIni ini(path.c_str());
  if (ini.Load() != 0)
    return 0;
  if (readActual) {
    Model = ini.GetInt("ACTUAL", "MODEL", 500);
    if (Model == 0)
      Model = 500;
  }
  char section[24];
  std::snprintf(section, sizeof section, "%ld", static_cast<long>(Model));
  const TString lib = ProgramFolder + "lib\\";
  const TString etc = ProgramFolder + "etc\\";
  ModuleName = ini.GetString(section, "FDLL", "");
  ModuleFile = lib + ModuleName;
  DspFile = lib + ini.GetString(section, "FDSP", "");
  ParamDescriptionFile = etc + ini.GetString(section, "FILE", "");
  LaserFile = etc + ini.GetString(section, "FINILAS", "");
  MeasParamFile = etc + ini.GetString(section, "FMEAS", "");
  AutoMeasParamFile = etc + ini.GetString(section, "FAUMEAS", "");
  InstrumentType = ini.GetString(section, "FTYP", "");
  Class = ini.GetInt(section, "CLASS", 500);
  return 1;
}

// Loading first keeps the file's other sections through the save. ReadModel then refreshes Model
// and the paths; a stored 0 comes back as 500.
int TOTDR::WriteActualModel(const TString& path, int model)
{
  TIni ini(path.c_str());
  if (ini.Load() != 0)
    return 0;
  ini.SetInt("ACTUAL", "MODEL", model);
  if (ini.Save() != 0) {
    Error = ErrorModelNotWritable;
    return 0;
  }
  return ReadModel(path, true);
}

bool TOTDR::ApplyDeviceModel()
{
  Model = Record->ModelNumber;
  // An unreadable model file is no failure here: the record keeps the paths and type it came with.
  if (ReadModel(ModelFile, false) == 0)
    return true;
  // A path cut to its field would name another file for the module than
  // for the desktop: refused instead.
  TZRVDevInfo copy = *Record;
  if (!CopyPath(copy.MeasFile, sizeof copy.MeasFile, MeasParamFile) ||
      !CopyPath(copy.DspFile, sizeof copy.DspFile, DspFile)) {
    LogError('M', "path too long for the device record:",
             MeasParamFile.Length() >= static_cast<int32_t>(TZRVDevInfo::PathSize) ? MeasParamFile.c_str()
                                                                                   : DspFile.c_str());
    return false;
  }
  std::memset(copy.Type, 0, sizeof copy.Type);
  std::strncpy(copy.Type, InstrumentType.c_str(), sizeof copy.Type - 1);
  *Record = copy;
  return true;
}

int TOTDR::BindMeasModule()
{
  // Code named by a settings file: only from the lib folder.
  if (!IsPlainLibraryName(ModuleName.c_str())) {
    if (!ModuleName.IsEmpty())
      LogError('M', "measurement module refused, not a plain file name:", ModuleName.c_str());
    return 0;
  }
  if (Modules == nullptr || !Modules->Loader()->LoadMeasModule(AnsiString(ModuleFile.c_str()).ToUnicode(), this))
    return 0;
  Modules->Util()->Init(Port.get(), Record.get(), this);
  return 1;
}

// Expects Port and Record from Connect and GetDevInfo. On a 0 result Error holds the reason.
int TOTDR::InitDevice()
{
  const int model = Record->ModelNumber;
  WriteActualModel(ModelFile, model);
  // A failed write just above is forgotten here; the write near the end settles whether the model
  // could be stored.
  Error = 0;
  if (!ApplyDeviceModel()) {
    Error = ErrorPathTooLong;
    return 0;
  }
  if (BindMeasModule() == 0) {
    Error = ErrorNoModule;
    return 0;
  }
  if (_ServiceFunction != nullptr) {
    int in = Record->CodeByte;
    _ServiceFunction(18, &in, &ParamDescriptionText);
  }
  if (_InitDevice != nullptr) {
    Error = _InitDevice(Port.get(), Record.get());
    if (Error != 0)
      return 0;
  }
  // From here Unit is empty until ReadUnitFile, so a return in between has to call it first.
  Unit.reset();
  ModuleUnit = GetModuleUnit();
  if (ModuleUnit != nullptr) {
    ModuleUnit->ApplyPatch(UnitPatchFile.c_str());
    if (!ModuleUnit->MN.IsEmpty())
      Record->ModelNumber = static_cast<uint16_t>(ModuleUnit->MN.ToInt());
  }
  // The module's unit may name another model than the device did: with 500 in the record and MN
  // "510", paths and type are taken again for 510 and the module is told. The loaded module stays
  // bound.
  if (Record->ModelNumber != model) {
    if (!ApplyDeviceModel()) {
      Error = ErrorPathTooLong;
      ReadUnitFile();
      return 0;
    }
    int in = 0;
    TZRVDevInfo* record = Record.get();
    CallService(MeasService::IdentityRecord, &in, &record);
  }
  WriteActualModel(ModelFile, Model);
  // Without the module's description the unit file of an earlier
  // connection stands.
  if (ModuleUnit != nullptr)
    ModuleUnit->WriteToIni(UnitFile.c_str());
  ReadUnitFile();
  // The second write may have set ErrorModelNotWritable; the unit is read back all the same, but
  // the device does not count as initialised.
  if (Error != 0)
    return 0;
  Initialised = 1;
  return 1;
}

// The description belongs to the module and must not be deleted here; null means the service gave
// 0, as it does with no module bound.
TUnitOTDR* TOTDR::GetModuleUnit()
{
  int in = 0;
  TUnitOTDR* out = nullptr;
  if (CallService(MeasService::UnitDescription, &in, &out) == 0)
    return nullptr;
  return out;
}

int TOTDR::PrepareMeasure()
{
  if (Error != 0 || _InitMeasure == nullptr || _InitMeasure(Trace.get(), Averaging) != 0)
    return 0;
  // Cleared after the module's own preparation, so a stop left from the last run cannot end the
  // new one.
  StopRequest.store(0, std::memory_order_release);
  const TLaserRecord* laser = Unit != nullptr ? Unit->Laser(Unit->ActiveLaser) : nullptr;
  Trace->GeneralParameters->FT = laser != nullptr && laser->FB[0] == 'M' ? 651 : 652;
  Trace->SupplierParameters->SR = RevisionText;
  Trace->ComputeLevelRange();
  Trace->HighestLevel = 0;
  return 1;
}

int TOTDR::Connect(const char* name, int speed, int param)
{
  if (_Connect == nullptr)
    return 4;
  TPort* port = nullptr;
  const int status = _Connect(&port, name, speed, param);
  // Port takes whatever the library stored, null included; the port held before is deleted only
  // now, after the new call has returned.
  Port.reset(port);
  return status;
}

int TOTDR::GetDevInfo()
{
  return _GetDevInfo != nullptr ? _GetDevInfo(Port.get(), reinterpret_cast<uint8_t*>(Record.get())) : ErrorNoModule;
}

int TOTDR::MeasStep(int& state)
{
  return _MeasStep != nullptr ? _MeasStep(Trace.get(), LiveView.get(), &state) : ErrorNoModule;
}

void TOTDR::ClearEntryPoints()
{
  _Connect = nullptr;
  _GetDevInfo = nullptr;
  _InitDevice = nullptr;
  _InitMeasure = nullptr;
  _MeasFull = nullptr;
  _MeasStep = nullptr;
  _SetCooling = nullptr;
  _ServiceFunction = nullptr;
}

int TOTDR::SetCooling(uint8_t flag) { return _SetCooling != nullptr ? _SetCooling(flag) : 0; }

int TOTDR::CallService(int code, void* in, void* out) const
{
  return _ServiceFunction != nullptr ? _ServiceFunction(code, in, out) : 0;
}

void TOTDR::ReleasePort()
{
  if (Port != nullptr)
    Port->Close();
  Initialised = 0;
}

void TOTDR::StartConnection()
{
  StopConnection();
  ConnectionThread = std::make_unique<TDeviceConnectionThread>(this);
  ConnectionThread->SetPriority(vcl::tpNormal);
  ConnectionThread->Start();
}

// Blocks until the thread has ended, so it must not be called from that thread. One that never
// started is dropped without waiting.
void TOTDR::StopConnection()
{
  if (ConnectionThread == nullptr)
    return;
  if (ConnectionThread->Started() && !ConnectionThread->Finished()) {
    ConnectionThread->Terminate();
    ConnectionThread->WaitFor();
  }
  ConnectionThread.reset();
}

void TOTDR::SetStateText(int state, bool raise)
{
  switch (state) {
  case 0: {
    if (ProductModelText[0] != '\0' && NameText != nullptr)
      *NameText = ProductModelText;
    const UnicodeString name = NameText != nullptr ? AnsiString(NameText->c_str()).ToUnicode() : UnicodeString();
    const UnicodeString serial = Unit != nullptr ? AnsiString(Unit->OMSN.c_str()).ToUnicode() : UnicodeString();
    const UnicodeString id = Unit != nullptr ? AnsiString(Unit->ID.c_str()).ToUnicode() : UnicodeString();
    // With the name VEQ-100, serial 1234 and id AB this gives "VEQ-100 #1234 (AB)", which the next
    // line sets whole into the success text.
    ConnectedText = FillConversions(Text(3605, u"%s #%s (%s)"), u"%s", {name, serial, id});
    StateText = FillConversions(Text(3606, u"%s has been initialized successfully!"), u"%s", {ConnectedText});
    break;
  }
  case 1:
    StateText = Text(3205, u"Can't initialize hardware.");
    break;
  case 2:
    StateText = Text(3204, u"Can't load file.\nSome features are disabled.");
    break;
  case 3:
    StateText = Text(3201, u"Can't initialize this communication port.\nMay be in use by other application.");
    break;
  case 5:
    StateText = Text(3101, u"Error reading file.");
    break;
  case 6:
    if (Error == ErrorNoModule) {
      StateText = Text(3205, u"Can't initialize hardware.");
    } else {
      StateText = FillConversions(Text(3202, u"Can't initialize hardware.\nError code: %d."), u"%d",
                                  {AnsiString(std::to_string(Error).c_str()).ToUnicode()});
    }
    break;
  // State 4 has no text of its own and lands here.
  default:
    StateText = Text(3001, u"Error!");
    break;
  }
  if (raise)
    throw vcl::Exception(StateText);
}
