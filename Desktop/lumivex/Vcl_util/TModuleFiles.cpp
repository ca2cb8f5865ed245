/*
 * Runs the program's file dialogs, builds numbered file names and shows the selected trace inside
 * the open dialog. SetOpenDialog has to come first: it hooks the preview handlers to the dialog
 * and creates the one preview trace they share. A selection loads that trace and sets its
 * description, while painting and the info button use it only as long as the dialog's preview flag
 * is non-zero. Both dialogs can fall back on the work folder in TRefPreferences, which a save may
 * update. Traces loaded through traces_ reach the auto module by the function given to it in the
 * constructor.
 */
#include "TModuleFiles.h"

#include <windows.h>

#include <cctype>
#include <cstdio>

#include <vcl.h>

#include "DialogFolder.h"
#include "LumivexGlobals.h"
#include "Opentraces/TRef.h"
#include "Refoview/TRefOverview.h"
#include "Sd_prefs/TRefPreferences.h"
#include "Sd_save/TfrmSaveAsEx.h"
#include "Sd_tfiledlgs/TFileDialogUniversal.h"
#include "TModules.h"
#include "analysis/TAutoData.h"
#include "sor/SorDateTime.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

// Folder (with its delimiter), file name without extension, extension.
struct NameParts {
  // Joined again, the three parts give the whole path, because the extension keeps its dot:
  // C:\data\trace_07.sor splits into C:\data\, trace_07 and .sor.
  UnicodeString Folder, Name, Extension;
};

NameParts Split(const UnicodeString& path)
{
  NameParts parts;
  parts.Folder = ExtractFilePath(path);
  const UnicodeString file = ExtractFileName(path);
  parts.Extension = ExtractFileExt(file);
  // SubString counts from 1, so the second argument is a plain length: for trace_07.sor it is 12 -
  // 4 = 8 characters.
  parts.Name = file.SubString(1, file.Length() - parts.Extension.Length());
  return parts;
}

TLenUnit& Unit()
{
  // LenUnit is tested on each call, so the texts follow the program's unit once it is set; until
  // then one default unit serves.
  static TLenUnit fallback;
  return LenUnit != nullptr ? *LenUnit : fallback;
}

std::string Distance(double km)
{
  char text[64];
  Unit().FormatLength(text, sizeof(text), km, false);
  return text;
}

// The "auto" module, when one is loaded, finds the events of a trace that
// came without them.
void AnalyseWithAutoModule(TSorData* trace)
{
  if (Modules == nullptr)
    return;
  TAutoData record;
  record.trace = trace;
  // The answer is dropped: without a bound module DoAuto gives 0 and the trace simply stays
  // without events.
  Modules->DoAuto(1, &record, -1);
}

}  // namespace

TModuleFiles::TModuleFiles(const UnicodeString& programFolder)
    : guiEtcFolder_(programFolder + u"etc_gui\\"),
      programFolder_(programFolder),
      saveAsForm_(std::make_unique<TfrmSaveAsEx>(Application)),
      traces_(AnalyseWithAutoModule)
{}

TModuleFiles::~TModuleFiles()
{
  // The dialog may outlive the service: it must not keep our handlers.
  if (openDialog_ != nullptr) {
    openDialog_->SetOnButtonClick(nullptr);
    openDialog_->SetOnPaintBoxPaint(nullptr);
    openDialog_->SetOnSelectionChange(nullptr);
    // The dialog holds a plain pointer to previewTrace_, which is destroyed with the other members
    // right after this body.
    openDialog_->SetPreviewRef(nullptr);
  }
}

// A null argument leaves the dialog bound before in place. The dialogs are not owned here, yet the
// handlers capture this, which is why the destructor has to take them off again.
void TModuleFiles::SetOpenDialog(TFileOpenDlgAllWinOS* open, TFileSaveDlgAllWinOS* save)
{
  if (open != nullptr) {
    openDialog_ = open;
    open->SetOnButtonClick([this](TObject* s) { PreviewInfo(s); });
    open->SetOnPaintBoxPaint([this](TObject* s) { PreviewPaint(s); });
    open->SetOnSelectionChange([this](TObject* s) { PreviewSelect(s); });
    // Trace and overview are created while the dialog is bound, so the handlers can use both
    // without a null test once openDialog_ is set.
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
  // A folder left by an earlier choice is kept; only an empty one or a host file system path is
  // replaced by the start folder for the user's work folder.
  if (openDialog_->GetInitialDir().IsEmpty() || IsHostFileSystemPath(openDialog_->GetInitialDir())) {
    TRefPreferences prefs;
    prefs.Read();
    openDialog_->SetInitialDir(DialogStartFolder(prefs.WorkDir));
  }
  if (!openDialog_->Execute())
    return 0;
  // The name is written only after the dialog was confirmed, so a cancelled dialog leaves the
  // caller's text alone. Its folder becomes the start of the next opening.
  name = openDialog_->GetFileName();
  openDialog_->SetInitialDir(ExtractFilePath(name));
  return openDialog_->GetTypeIndex();
}

// The form is used only when asked for and when it has something visible; it then answers 1 on OK.
// Otherwise the save dialog runs and its 1-based type index is the answer. The name changes only
// on success.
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
  // The type index counts from 1 and FileType from 0. An index outside the list leaves the chosen
  // name without an added extension.
  if (type >= 1 && type <= saveDialog_->FileTypeCount()) {
    const UnicodeString ext = LowerCase(saveDialog_->FileType(type - 1).Extension);
    const UnicodeString lower = LowerCase(chosen);
    // Compares the tail without regard to case. With the extension .sor, TRACE.SOR stays as it is,
    // while trace becomes trace.sor.
    const bool ends =
        lower.Length() >= ext.Length() && lower.SubString(lower.Length() - ext.Length() + 1, ext.Length()) == ext;
    if (!ends)
      chosen += ext;
  }
  name = chosen;
  const UnicodeString chosenFolder = ExcludeTrailingPathDelimiter(ExtractFilePath(chosen));
  // The work folder is compared without its final delimiter and without regard to case, so the
  // preferences are written only when it really changes. A host file system path is not
  // remembered.
  if (!IsHostFileSystemPath(chosenFolder) && !SameText(chosenFolder, ExcludeTrailingPathDelimiter(prefs.WorkDir))) {
    prefs.WorkDir = chosenFolder;
    prefs.Write();
  }
  return type;
}

// Cuts the name at its last underscore, whatever follows it: trace_07.sor becomes trace.sor. A
// name without an underscore is put together again unchanged, and the answer is true in both
// cases.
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

UnicodeString TModuleFiles::NumberedNameAfter(const UnicodeString& remembered)
{
  NameParts parts = Split(remembered);
  const std::u16string file = parts.Name.u16();
  const size_t p = file.rfind(u'_');
  long long number = 0;
  if (p != std::u16string::npos) {
    // Only a tail made of digits counts as a number and is cut off. With trace_end.sor the tail
    // stays in the name and the result is trace_end_01.sor. An empty tail passes as the number 0,
    // so trace_.sor gives trace_01.sor.
    bool digits = true;
    for (size_t i = p + 1; i < file.size(); ++i)
      digits = digits && file[i] >= u'0' && file[i] <= u'9';
    if (digits) {
      // Digits are taken only while the number is below 100000000, so it stays under 1000000000
      // and can neither overflow nor outgrow the text buffer.
      for (size_t i = p + 1; i < file.size() && number < 100000000; ++i)
        number = number * 10 + (file[i] - u'0');
      parts.Name = UnicodeString(file.substr(0, p));
    }
  }
  char text[32];
  // The precision pads to at least two digits and does not cut longer numbers: 7 gives 08, 99
  // gives 100.
  std::snprintf(text, sizeof(text), "%.2lld", number + 1);
  return parts.Folder + parts.Name + u"_" + UnicodeString(text) + parts.Extension;
}

// True only when a new numbered name was built from the one the save dialog remembers. Mode -1
// hands the name to the dialog, and mode -2 returns the remembered name in it; both answer false,
// so with -2 the name may have changed all the same.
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

// Canvas and rectangle are fetched on each paint, so a resized box is followed. The trace is drawn
// only while the preview flag is set.
void TModuleFiles::PreviewPaint(TObject*)
{
  if (openDialog_ == nullptr || openDialog_->GetPaintBox() == nullptr)
    return;
  TPaintBox* box = openDialog_->GetPaintBox();
  preview_->Init(box->Canvas(), box->ClientRect());
  if (openDialog_->GetPreviewValid() != 0)
    preview_->DrawRef(previewTrace_.get(), nullptr, nullptr, 100000.0, 1000.0, 0.0, true, true, true);
}

// Fills the shared preview trace, first by the loader and, if that declines, as a SOR file. A
// failed read clears the preview flag, which keeps PreviewPaint and PreviewInfo away from the
// trace.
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
    // The loader has had the trace in hand and may have changed these fields. ReadSorFile gets
    // nothing but the trace, so the file name must be in place again.
    preview->NotFromFile = 0;
    preview->FileName = selected;
    if (!TTraceFiles::ReadSorFile(preview)) {
      openDialog_->SetPreviewValid(0);
      return;
    }
  }
  preview->Data->ComputeLevelRange();
  openDialog_->SetFileDescription(PreviewText(preview));
  openDialog_->SetPreviewValid(1);
}

// Builds the text line by line from the trace's blocks. The fixed, general and supplier blocks
// must exist; only ZRVParameters may be null.
UnicodeString TModuleFiles::PreviewText(TRef* trace)
{
  TSorData& d = *trace->Data;
  TLenUnit& unit = Unit();
  std::string text;
  char line[256];
  text += FormatDateTime(static_cast<int32_t>(d.FixedParameters->DTS)).c_str();
  text += "\n";
  // An OTDR field that does not begin with a positive number, such as an empty one, gives way to
  // OMSN.
  const long serial = std::strtol(d.SupplierParameters->OTDR.c_str(), nullptr, 10);
  text += d.SupplierParameters->MFID.c_str();
  // This is a single byte, not UTF-8. The whole text is converted by AnsiString at the end, so
  // anything added here must use the same encoding.
  text += " \xB9";
  text += serial > 0 ? d.SupplierParameters->OTDR.c_str() : d.SupplierParameters->OMSN.c_str();
  text += "\n";
  char fibre[64];
  unit.FormatFibreType(fibre, sizeof(fibre), d.GeneralParameters->FT, d.GeneralParameters->NW);
  // The index is stored as a whole number: 146800 is shown as 1.46800.
  std::snprintf(line, sizeof(line), "n=%.5lf \t %s\n", d.FixedParameters->GI * 0.00001, fibre);
  text += line;
  const double gi = SorDistance::GroupIndex(d.FixedParameters->GI);
  const double uo = d.GeneralParameters->UO;
  // The offset UO comes off before the conversion, so distances count from the point it marks.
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
  // A missing block or a zero NASF counts as 1, which keeps the division below valid. NAV 4096
  // with NASF 4 shows 1024.
  const int nasf = d.ZRVParameters != nullptr && d.ZRVParameters->NASF != 0 ? d.ZRVParameters->NASF : 1;
  const int averages = measured ? d.OverrideAverages : d.FixedParameters->NAV / nasf;
  // The time is in tenths of a second. A value of 1234 is shown as 123.4 in fast mode and as 02:03
  // in time mode, where the tenths are dropped; in other modes the number of averages is shown.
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
