// Saving a trace window: Save under the traces' own names, Save As by the
// chosen extension (trace files, a PDF report with the traces embedded, a
// comma-separated table, a text dump) and the automatic save of the thermo
// measurement.
#include <cstdio>
#include <vector>

#include "Bitmap2imagedataconverter/TBitmapToImageDataConverter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceFiles.h"
#include "Opentraces/TTraceWindowHost.h"
#include "Pdfreport/ReportSettings.h"
#include "Pdfreport/TPdfReport.h"
#include "Sd_prefs/TRefPreferences.h"
#include "Sor2csv/TSor2CsvConverter.h"
#include "TfrmChild.h"
#include "TraceDump.h"
#include "Vcl_util/FileErrorBox.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TSorData.h"
#include "utility/TString.h"
#include "vcl/FileUtils.h"
#include "win/userctl.h"

using namespace vcl;

namespace {

constexpr int ReportLogo = 302;

// Without a loaded string resource the text is empty.
UnicodeString StringText(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

// The extension from the last '.', as written.
UnicodeString ExtensionOf(const UnicodeString& name)
{
  const std::u16string text = name.u16();
  const size_t dot = text.rfind(u'.');
  return dot == std::u16string::npos ? UnicodeString() : UnicodeString(text.substr(dot).c_str());
}

// The name with its extension (from the last '.') replaced.
UnicodeString WithExtension(const UnicodeString& name, const char16_t* extension)
{
  const std::u16string text = name.u16();
  const size_t dot = text.rfind(u'.');
  return UnicodeString((dot == std::u16string::npos ? text : text.substr(0, dot)).c_str()) + extension;
}

// a.sor.pdf names the trace file a.sor; any other name stays as it is.
UnicodeString ReportWorkingName(const UnicodeString& chosen)
{
  const std::u16string text = chosen.u16();
  const size_t at = text.rfind(u".sor.pdf");
  if (at == std::u16string::npos)
    return chosen;
  return UnicodeString(text.substr(0, at).c_str()) + u".sor";
}

}  // namespace

AnsiString ToAnsiString(const TString& text) { return AnsiString(text.c_str(), text.Length()); }

AnsiString TfrmChild::GetReportResourceDll() const
{
  const UnicodeString language = FHost != nullptr ? FHost->Preferences().LanguageFile : UnicodeString();
  return AnsiString(ReadReportResourceDll(ProgramFolderPath(), language));
}

AnsiString TfrmChild::GetReportFontsFile() const
{
  const UnicodeString language = FHost != nullptr ? FHost->Preferences().LanguageFile : UnicodeString();
  return AnsiString(ReadReportFontsFile(ProgramFolderPath(), language));
}

// Writes the traces under the names they already carry and tells whether that worked. SaveAs and
// SaveAutomationTrace set the names first and then call this with ask off, which skips the
// revision question.
bool TfrmChild::Save(bool ask)
{
  if (FHost == nullptr || FHost->Files() == nullptr || FRefList->Count() == 0)
    return false;
  TRef* base = FRefList->Items(0);
  // Yes raises the data to revision 200 before it is written, No writes it as it is, and Cancel
  // leaves before any file is touched.
  if (ask && base->Data->Revision < 200) {
    const int answer = MessageBoxW(Handle(), StringText(3503).c_str(), Caption().c_str(),
                                   MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
    if (answer == IDCANCEL)
      return false;
    if (answer == IDYES)
      base->Data->Revision = 200;
  }
  bool written;
  // With fewer than two own traces only the first one is written, and its Modified mark is cleared
  // here. Otherwise the whole list goes to SaveRefs.
  if (FRefList->OwnCount() < 2) {
    const TTraceFiles::TSaveResult result = TTraceFiles::SaveRef(base);
    ShowSaveProblems(result);
    written = result.Saved;
    if (written) {
      FModified = false;
      base->Modified = 0;
    }
  } else {
    const TTraceFiles::TSaveResult result = TTraceFiles::SaveRefs(FRefList.get(), true);
    ShowSaveProblems(result);
    written = result.Saved;
    if (written)
      FModified = false;
  }
  // Runs after a failed write too, so the list shows the state the traces are really in.
  UpdateRefListView(false);
  // Also after a failed write, as the measurement's export does.
  if (FHost->SpreadsheetExportEnabled())
    FHost->ExportToSpreadsheet(base->Data.get(), WithExtension(base->FileName, u".xls"));
  return written;
}

bool TfrmChild::SaveAs()
{
  if (FHost == nullptr || FHost->Files() == nullptr || FRefList->Count() == 0)
    return false;
  TModuleFiles* files = FHost->Files();
  const TRefPreferences& prefs = FHost->Preferences();
  TRef* base = FRefList->Items(0);
  // Two copies of the name: the dialog may change the first, while the second is kept for the
  // numbering calls before the dialog and after a cancel.
  UnicodeString name = base->FileName;
  UnicodeString remembered = name;
  if (FRefList->OwnCount() > 1) {
    TModuleFiles::StripNumberSuffix(name);
    TModuleFiles::StripNumberSuffix(remembered);
  }
  if (prefs.FileAutonumbering != 0 && FHost->NameWasSaved()) {
    files->NextNumberedName(remembered, -2);
    files->NextNumberedName(name, 1);
  }
  // The extended form needs its preference switched on. If it is limited to new traces, the first
  // trace must also be marked as modified.
  const bool useForm = prefs.SaveAsEx != 0 && (prefs.SaveAsExNewOnly == 0 || base->Modified != 0);
  if (files->ExecuteSaveDialog(name, useForm, prefs.FileAutonumbering != 0) == 0) {
    files->NextNumberedName(remembered, -1);
    return false;
  }
  // The three exports leave before the name is noted or given to the trace here, so a table or
  // text dump does not rename the open trace.
  const UnicodeString extension = ExtensionOf(name);
  if (extension == u".pdf")
    return SavePdfReport(name);
  if (extension == u".csv")
    return SaveCsvTable(name);
  if (extension == u".txt")
    return SaveTextDump(name);
  FHost->NoteNameSaved();
  // The new name must be in place before Save, which writes under the traces' own names.
  base->FileName = name;
  base->NotFromFile = 0;
  SetCaption(ExtractFileName(name));
  if (FRefList->OwnCount() > 1)
    ShowSaveProblems(TTraceFiles::SaveRefsAs(FRefList.get(), name, 1));
  const bool saved = Save(false);
  // The main window's title names the file now saved.
  UpdateRefListView(false);
  return saved;
}

// The traces go into the report as files; they are renamed after the report
// and counted as saved only once the whole report is written.
bool TfrmChild::SavePdfReport(const UnicodeString& chosen)
{
  const UnicodeString working = ReportWorkingName(chosen);
  TRef* base = FRefList->Items(0);
  // File name and Modified mark of one trace as they were before the report, for putting back
  // after a failure.
  struct Kept {
    TRef* ref;
    UnicodeString fileName;
    int32_t modified;
  };
  // Filled before the try block, because SaveRefsAs is the first step that may change names and
  // marks.
  std::vector<Kept> kept;
  for (int i = 0; i < FRefList->Count(); ++i)
    kept.push_back({FRefList->Items(i), FRefList->Items(i)->FileName, FRefList->Items(i)->Modified});
  try {
    // Traces are written under the working name only when the first one has changes.
    if (base->Modified != 0)
      ShowSaveProblems(TTraceFiles::SaveRefsAs(FRefList.get(), working, 2));
    TPdfReport report(GetReportResourceDll(), GetReportFontsFile());
    TBitmapToImageDataConverter logo(ReportLogo);
    report.Generate(FRefList.get(), logo.GetImageData(), 1, true);
    report.SaveToFile(AnsiString(chosen));
  } catch (Exception& e) {
    // A failed report must not leave traces renamed or counted as saved. The caption and FModified
    // need no undoing, since they change only after SaveToFile has returned.
    for (const Kept& k : kept) {
      k.ref->FileName = k.fileName;
      k.ref->Modified = k.modified;
    }
    // The trace window's commands drop exceptions; the user is told here.
    Application->ShowException(&e);
    return false;
  }
  // The window is named after the trace file and not the report: a.sor.pdf shows as a.sor.
  SetCaption(ExtractFileName(working));
  FModified = false;
  UpdateRefListView(false);
  return true;
}

// Converts the first trace only. The converter library is taken from the lib folder below the
// program folder.
bool TfrmChild::SaveCsvTable(const UnicodeString& chosen)
{
  TRef* base = FRefList->Items(0);
  try {
    const UnicodeString library = ProgramFolderPath() + u"lib/sorconv.dll";
    TSor2CsvConverter converter(library.c_str());
    if (converter.Convert(base->Data.get(), chosen.c_str()))
      return true;
  } catch (int code) {
    // The converter throws its error as a number, which is shown as the title of the box.
    // Returning here keeps the general file error below from appearing as well.
    MessageBoxW(Handle(), u"Error saving csv file", IntToStr(code).c_str(), MB_OK);
    return false;
  }
  // Reached when the converter reports failure without throwing.
  ShowFileError(StringText(3102), chosen);
  return false;
}

// Dumps the first trace only, whatever the length of the list.
bool TfrmChild::SaveTextDump(const UnicodeString& chosen)
{
  if (WriteTraceDump(FRefList->Items(0)->Data.get(), chosen))
    return true;
  ShowFileError(StringText(3102), chosen);
  return false;
}

// Saves without any dialog or question. The name comes from the measurement, and SaveRefsAs runs
// even for a single trace, unlike in SaveAs.
void TfrmChild::SaveAutomationTrace(const UnicodeString& automationName)
{
  if (FHost == nullptr || FHost->Files() == nullptr || FRefList->Count() == 0)
    return;
  TRef* base = FRefList->Items(0);
  UnicodeString name = automationName;
  // A temperature trace gets its own name, so "run1" becomes "run1_T" and does not share the name
  // of the level trace.
  if (IsTemperatureTrace(base->Data.get()))
    name += u"_T";
  FHost->NoteNameSaved();
  base->FileName = name;
  SetCaption(ExtractFileName(name));
  ShowSaveProblems(TTraceFiles::SaveRefsAs(FRefList.get(), name, 1));
  Save(false);
  UpdateRefListView(false);
}
