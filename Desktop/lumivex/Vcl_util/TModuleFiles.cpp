#include "TModuleFiles.h"

#include <windows.h>

#include <cctype>
#include <cstdio>

#include <vcl.h>

#include "DialogFolder.h"
#include "LumivexGlobals.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Sd_prefs/TRefPreferences.h"
#include "TFileDialogUniversal.h"
#include "TModules.h"
#include "TRefOverview.h"
#include "TStringResource.h"
#include "TfrmSaveAsEx.h"
#include "analysis/TAutoData.h"
#include "analysis/TSorFilter.h"
#include "sor/SorDateTime.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

UnicodeString Text(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

std::string Narrow(const UnicodeString& s) { return std::string(AnsiString(s).c_str()); }

UnicodeString WavelengthText(const TRef* trace)
{
  char text[16];
  std::snprintf(text, sizeof(text), "%hd", trace->Data->GeneralParameters->NW);
  return UnicodeString(text);
}

// Folder (with its delimiter), file name without extension, extension.
struct NameParts {
  UnicodeString Folder, Name, Extension;
};

NameParts Split(const UnicodeString& path)
{
  NameParts parts;
  parts.Folder = ExtractFilePath(path);
  const UnicodeString file = ExtractFileName(path);
  parts.Extension = ExtractFileExt(file);
  parts.Name = file.SubString(1, file.Length() - parts.Extension.Length());
  return parts;
}

UnicodeString WithoutExtension(const UnicodeString& path)
{
  const UnicodeString ext = ExtractFileExt(path);
  return path.SubString(1, path.Length() - ext.Length());
}

TLenUnit& Unit()
{
  static TLenUnit fallback;
  return LenUnit != nullptr ? *LenUnit : fallback;
}

std::string Distance(double km)
{
  char text[64];
  Unit().FormatLength(text, sizeof(text), km, false);
  return text;
}

}  // namespace

void ShowFileError(const UnicodeString& text, const UnicodeString& caption)
{
  // Owned by the active window, which takes the focus back afterwards.
  MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK);
}

bool IsTemperatureTrace(const TSorData* data)
{
  return data != nullptr && data->ZRVParameters != nullptr && data->ZRVParameters->GetTraceKind() == 2;
}

TModuleFiles::TModuleFiles(const UnicodeString& programFolder)
    : guiEtcFolder_(programFolder + u"etc_gui\\"),
      programFolder_(programFolder),
      saveAsForm_(std::make_unique<TfrmSaveAsEx>(Application))
{}

TModuleFiles::~TModuleFiles()
{
  // The dialog may outlive the service: it must not keep our handlers.
  if (openDialog_ != nullptr) {
    openDialog_->SetOnButtonClick(nullptr);
    openDialog_->SetOnPaintBoxPaint(nullptr);
    openDialog_->SetOnSelectionChange(nullptr);
    openDialog_->SetPreviewRef(nullptr);
  }
}

void TModuleFiles::SetOpenDialog(TFileOpenDlgAllWinOS* open, TFileSaveDlgAllWinOS* save)
{
  if (open != nullptr) {
    openDialog_ = open;
    open->SetOnButtonClick([this](TObject* s) { PreviewInfo(s); });
    open->SetOnPaintBoxPaint([this](TObject* s) { PreviewPaint(s); });
    open->SetOnSelectionChange([this](TObject* s) { PreviewSelect(s); });
    previewTrace_ = std::make_unique<TRef>();
    open->SetPreviewRef(previewTrace_.get());
    preview_ = std::make_unique<TRefOverview>();
  }
  if (save != nullptr)
    saveDialog_ = save;
}

void TModuleFiles::SetSaveAsExSetupFile(const UnicodeString& name)
{
  saveAsForm_->SetupFile = guiEtcFolder_ + name;
  saveAsForm_->Extension = u".sor";
  saveAsForm_->LoadSetup();
}

int TModuleFiles::ExecuteOpenDialog(UnicodeString& name)
{
  if (openDialog_ == nullptr)
    return 0;
  openDialog_->SetTypeIndex(3);
  if (openDialog_->GetInitialDir().IsEmpty() || IsHostFileSystemPath(openDialog_->GetInitialDir())) {
    TRefPreferences prefs;
    prefs.Read();
    openDialog_->SetInitialDir(DialogStartFolder(prefs.WorkDir));
  }
  if (!openDialog_->Execute())
    return 0;
  name = openDialog_->GetFileName();
  openDialog_->SetInitialDir(ExtractFilePath(name));
  return openDialog_->GetTypeIndex();
}

int TModuleFiles::ExecuteSaveDialog(UnicodeString& name, bool useForm, bool autonumbering)
{
  if (useForm && saveAsForm_->VisibleCount() > 0) {
    saveAsForm_->Autonumbering = autonumbering;
    if (saveAsForm_->ShowModal() != mrOk)
      return 0;
    name = saveAsForm_->FileName;
    return 1;
  }
  if (saveDialog_ == nullptr)
    return 0;
  const UnicodeString rememberedFolder = saveDialog_->GetInitialDir();
  saveDialog_->SetFileName(ExtractFileName(name));
  TRefPreferences prefs;
  prefs.Read();
  // The trace's own folder, else the one last saved in, else the user's.
  UnicodeString folder = ExtractFilePath(name);
  if (folder.IsEmpty() || IsHostFileSystemPath(folder))
    folder = rememberedFolder;
  if (folder.IsEmpty() || IsHostFileSystemPath(folder))
    folder = DialogStartFolder(prefs.WorkDir);
  saveDialog_->SetInitialDir(folder);
  if (!saveDialog_->Execute())
    return 0;
  const int type = saveDialog_->GetTypeIndex();
  UnicodeString chosen = saveDialog_->GetFileName();
  if (type >= 1 && type <= saveDialog_->FileTypeCount()) {
    const UnicodeString ext = LowerCase(saveDialog_->FileType(type - 1).Extension);
    const UnicodeString lower = LowerCase(chosen);
    const bool ends =
        lower.Length() >= ext.Length() && lower.SubString(lower.Length() - ext.Length() + 1, ext.Length()) == ext;
    if (!ends)
      chosen += ext;
  }
  name = chosen;
  const UnicodeString chosenFolder = ExcludeTrailingPathDelimiter(ExtractFilePath(chosen));
  if (!IsHostFileSystemPath(chosenFolder) && !SameText(chosenFolder, ExcludeTrailingPathDelimiter(prefs.WorkDir))) {
    prefs.WorkDir = chosenFolder;
    prefs.Write();
  }
  return type;
}

bool TModuleFiles::ReadSorFile(TRef* trace)
{
  if (trace->NotFromFile != 0)
    return true;
  if (!FileExists(trace->FileName))
    return false;
  try {
    TSorFile stream("rb", trace->FileName.c_str());
    if (stream.GetStatus() != SorStatusOk)
      return false;
    trace->Data->Read(stream);
    return stream.GetStatus() == SorStatusOk;
  } catch (...) {
    return false;
  }
}

TModuleFiles::TLoadResult TModuleFiles::LoadRef(TRef* trace)
{
  TLoadResult result;
  if (!ReadSorFile(trace)) {
    LogError('D', "error loading data from file ", Narrow(trace->FileName).c_str());
    result.Problem = Text(3101);
    result.Caption = trace->FileName;
    return result;
  }
  result.Loaded = true;
  TSorData* data = trace->Data.get();
  if (data->ZRVParameters != nullptr && data->ZRVParameters->IsFiltered()) {
    try {
      TSorFilter filter(data);
      filter.Analyse(IsTemperatureTrace(data) ? 6 : 7);
    } catch (...) {
      result.Problem = Text(3118);
      result.Caption = Application->Title();
    }
  }
  if (data->KeyEvents == nullptr || data->KeyEvents->Events.Count() <= 0) {
    if (Modules != nullptr) {
      TAutoData record;
      record.trace = data;
      Modules->DoAuto(1, &record, -1);
    }
  }
  return result;
}

bool TModuleFiles::SaveRef(TRef* trace)
{
  const UnicodeString folder = ExtractFilePath(trace->FileName);
  if (!folder.IsEmpty())
    ForceDirectories(folder);
  if (ExtractFileExt(trace->FileName) != u".sor")
    trace->FileName += u".sor";
  bool ok = false;
  try {
    TSorFile stream("wb", trace->FileName.c_str());
    if (stream.GetStatus() == SorStatusOk) {
      trace->Data->Write(stream);
      // Written only once closed: a failed close is a failed save.
      ok = stream.Close() == SorStatusOk;
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    LogError('D', "error writting data to file ", Narrow(trace->FileName).c_str());
    ShowFileError(Text(3102), trace->FileName);
  }
  return ok;
}

bool TModuleFiles::SaveRefs(TRefList* list, bool ownOnly)
{
  bool all = true;
  const int n = ownOnly ? list->OwnCount() : list->Count();
  for (int i = 0; i < n; ++i) {
    TRef* trace = ownOnly ? list->GetOwn(i) : list->Items(i);
    try {
      if (SaveRef(trace))
        trace->Modified = 0;
      else
        all = false;
    } catch (...) {
      LogError('D', "error writting data to file ", Narrow(trace->FileName).c_str());
      ShowFileError(Text(3102), trace->FileName);
      all = false;
    }
  }
  return all;
}

bool TModuleFiles::SaveRefsAs(TRefList* list, const UnicodeString& name, int mode)
{
  const bool ownOnly = mode != 0;
  const int n = ownOnly ? list->OwnCount() : list->Count();
  const UnicodeString base = WithoutExtension(name);
  bool all = true;
  TRef* current = nullptr;
  try {
    for (int i = 0; i < n; ++i) {
      current = ownOnly ? list->GetOwn(i) : list->Items(i);
      const UnicodeString suffix =
          IsTemperatureTrace(current->Data.get()) ? UnicodeString() : u"_" + WavelengthText(current);
      current->FileName = base + suffix;
      current->Data->Revision = list->Items(0)->Data->Revision;
      TSorBlockZRVParameters* zrv = current->Data->ZRVParameters.get();
      if (zrv != nullptr) {
        zrv->SetTextCount(n - 1);
        int k = 0;
        for (int j = 0; j < n; ++j) {
          if (j == i)
            continue;
          TRef* other = ownOnly ? list->GetOwn(j) : list->Items(j);
          const UnicodeString linked = base.IsEmpty() ? other->FileName : base + u"_" + WavelengthText(other) + u".sor";
          zrv->Names[static_cast<size_t>(k)] = TString(AnsiString(linked).c_str());
          zrv->WideNames[static_cast<size_t>(k)] = TwString(linked.c_str());
          ++k;
        }
      }
      if (mode == 2) {
        current->Modified = 0;
      } else if (SaveRef(current)) {
        current->Modified = 0;
      } else {
        all = false;
      }
    }
  } catch (...) {
    const UnicodeString failed = current != nullptr ? current->FileName : name;
    LogError('D', "error writting data to file ", Narrow(failed).c_str());
    ShowFileError(Text(3102), failed);
    return false;
  }
  return all;
}

bool TModuleFiles::StripNumberSuffix(UnicodeString& name)
{
  NameParts parts = Split(name);
  const std::u16string file = parts.Name.u16();
  const size_t underscore = file.rfind(u'_');
  if (underscore != std::u16string::npos)
    parts.Name = UnicodeString(file.substr(0, underscore));
  name = parts.Folder + parts.Name + parts.Extension;
  return true;
}

bool TModuleFiles::MakeWavelengthNames(TRefList* list)
{
  if (list->Count() == 0)
    return true;
  const UnicodeString first = list->Items(0)->FileName;
  const UnicodeString base = WithoutExtension(first);
  const UnicodeString ext = ExtractFileExt(first);
  for (int i = 0; i < list->OwnCount(); ++i) {
    TRef* trace = list->GetOwn(i);
    trace->FileName = base + u"_" + WavelengthText(trace) + ext;
  }
  return true;
}

UnicodeString TModuleFiles::NumberedNameAfter(const UnicodeString& remembered)
{
  NameParts parts = Split(remembered);
  const std::u16string file = parts.Name.u16();
  const size_t p = file.rfind(u'_');
  long long number = 0;
  if (p != std::u16string::npos) {
    bool digits = true;
    for (size_t i = p + 1; i < file.size(); ++i)
      digits = digits && file[i] >= u'0' && file[i] <= u'9';
    if (digits) {
      for (size_t i = p + 1; i < file.size() && number < 100000000; ++i)
        number = number * 10 + (file[i] - u'0');
      parts.Name = UnicodeString(file.substr(0, p));
    }
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%.2lld", number + 1);
  return parts.Folder + parts.Name + u"_" + UnicodeString(text) + parts.Extension;
}

bool TModuleFiles::NextNumberedName(UnicodeString& name, int mode)
{
  if (saveDialog_ == nullptr)
    return false;
  if (mode == -1) {
    saveDialog_->SetFileName(name);
    return false;
  }
  const UnicodeString remembered = saveDialog_->RememberedFileName();
  if (mode == -2) {
    name = remembered;
    return false;
  }
  if (remembered.IsEmpty())
    return false;
  name = NumberedNameAfter(remembered);
  return true;
}

void TModuleFiles::PreviewInfo(TObject*)
{
  if (openDialog_ != nullptr && openDialog_->GetPreviewValid() != 0 && Modules != nullptr)
    Modules->DoInfo(previewTrace_.get(), Application, true);
}

void TModuleFiles::PreviewPaint(TObject*)
{
  if (openDialog_ == nullptr || openDialog_->GetPaintBox() == nullptr)
    return;
  TPaintBox* box = openDialog_->GetPaintBox();
  preview_->Init(box->Canvas(), box->ClientRect());
  if (openDialog_->GetPreviewValid() != 0)
    preview_->DrawRef(previewTrace_.get(), nullptr, nullptr, 100000.0, 1000.0, 0.0, true, true, true);
}

void TModuleFiles::PreviewSelect(TObject*)
{
  if (openDialog_ == nullptr || openDialog_->GetPreviewValid() == 0)
    return;
  const UnicodeString selected = openDialog_->SelectedFileName();
  TRef* preview = previewTrace_.get();
  preview->Clear();
  preview->FileName = selected;
  bool loaded = false;
  if (previewLoader_)
    loaded = previewLoader_(selected, preview);
  if (!loaded) {
    preview->NotFromFile = 0;
    preview->FileName = selected;
    if (!ReadSorFile(preview)) {
      openDialog_->SetPreviewValid(0);
      return;
    }
  }
  preview->Data->ComputeLevelRange();
  openDialog_->SetFileDescription(PreviewText(preview));
  openDialog_->SetPreviewValid(1);
}

UnicodeString TModuleFiles::PreviewText(TRef* trace)
{
  TSorData& d = *trace->Data;
  TLenUnit& unit = Unit();
  std::string text;
  char line[256];
  text += FormatDateTime(static_cast<int32_t>(d.FixedParameters->DTS)).c_str();
  text += "\n";
  const long serial = std::strtol(d.SupplierParameters->OTDR.c_str(), nullptr, 10);
  text += d.SupplierParameters->MFID.c_str();
  text += " \xB9";
  text += serial > 0 ? d.SupplierParameters->OTDR.c_str() : d.SupplierParameters->OMSN.c_str();
  text += "\n";
  char fibre[64];
  unit.FormatFibreType(fibre, sizeof(fibre), d.GeneralParameters->FT, d.GeneralParameters->NW);
  std::snprintf(line, sizeof(line), "n=%.5lf \t %s\n", d.FixedParameters->GI * 0.00001, fibre);
  text += line;
  const double gi = SorDistance::GroupIndex(d.FixedParameters->GI);
  const double uo = d.GeneralParameters->UO;
  const auto km = [&](double t) { return SorDistance::KmOfTimeLightAfter(t - uo, gi); };
  std::snprintf(line, sizeof(line), "Lmax=%s %s \t dL=%.2lg %s\n", Distance(km(d.FixedParameters->AR)).c_str(),
                unit.GetCurrentName(), unit.ToSmallUnit(d.FixedParameters->GetPointSpacing()), unit.GetSmallUnitName());
  text += line;
  std::snprintf(line, sizeof(line), "L1=%s %s\n", Distance(km(d.GetStartTime())).c_str(), unit.GetCurrentName());
  text += line;
  std::snprintf(line, sizeof(line), "L2=%s %s\n", Distance(km(d.GetEndTime())).c_str(), unit.GetCurrentName());
  text += line;
  const bool measured = d.AveragingOverride != 0;
  const int time = measured ? d.OverrideAveragingTime : d.FixedParameters->AT;
  const int nasf = d.ZRVParameters != nullptr && d.ZRVParameters->NASF != 0 ? d.ZRVParameters->NASF : 1;
  const int averages = measured ? d.OverrideAverages : d.FixedParameters->NAV / nasf;
  if (d.ZRVParameters != nullptr && d.ZRVParameters->IsFast())
    std::snprintf(line, sizeof(line), "Time=%02.1f\n", time * 0.1);
  else if (d.ZRVParameters != nullptr && d.ZRVParameters->IsTimeMode())
    std::snprintf(line, sizeof(line), "Time=%02d:%02d\n", time / 600, (time / 10) % 60);
  else
    std::snprintf(line, sizeof(line), "Nav=%d\n", averages);
  text += line;
  std::snprintf(line, sizeof(line), "Tp=%i %s", static_cast<int>(d.GetPulseWidthAtTime(d.GetStartTime())),
                unit.GetTimeUnitName());
  text += line;
  return AnsiString(text.c_str()).ToUnicode();
}
