// Saving the active group of the document: as trace files named by the
// user or by the template, as one PDF report carrying the traces, and by
// itself after a measurement.
#include <cstdio>
#include <exception>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/DocumentFilePrompts.h"
#include "appcore/FileNameFromTemplate.h"
#include "appcore/FileResources.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/TMeasure.h"
#include "appcore/TraceReportGenerator.h"
#include "devui/FatalAssertion.h"
#include "devui/FileNameTemplate.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"
#include "devui/WindowsPathUtils.h"
#include "tracereport/TreportException.h"

namespace {

constexpr const char* kAssertSource = "CEMorvikReflectDoc";
// With less free space than this a save is refused; from here up to kLittleRoomBytes the user
// decides.
constexpr uint64_t kNoRoomBytes = 409600;       // 400 KB
constexpr uint64_t kLittleRoomBytes = 1024000;  // 1000 KB
const char16_t* const kSorExtension = u"sor";
const char16_t* const kReportExtension = u"sor.pdf";
constexpr unsigned kFullReportResolution = 307200;
constexpr unsigned kBriefReportResolution = 120000;

CString Dotted(const CString& extension) { return CString(u".") + extension; }

TString ToTraceText(const CString& text)
{
  // A character the trace file's code page lacks would end the text there.
  const std::optional<std::string> narrow = CStringToStdString(text);
  // Text that cannot be converted at all gives an empty field instead of stopping the save.
  return TString(narrow ? narrow->c_str() : "");
}

// Reads the leading number only: "12ab" gives 12, while "ab", an empty text or one that cannot be
// converted gives 0.
int32_t DecimalOrZero(const CString& text)
{
  const std::optional<std::string> narrow = CStringToStdString(text);
  int32_t value = 0;
  if (!narrow || std::sscanf(narrow->c_str(), "%d", &value) != 1)
    return 0;
  return value;
}

bool IsPartEnabled(const TemplatePart& part) { return part.properties && part.properties->state != 0; }

// The template texts of parts 1 to 5 into the general parameters.
void WriteTemplateTexts(CCEMorvikReflectConfig& config, TSorBlockGeneralParameters& general)
{
  struct Field {
    int part;
    TString TSorBlockGeneralParameters::*text;
  };
  const Field fields[] = {
      {tpCableID, &TSorBlockGeneralParameters::CID},     {tpFiberID, &TSorBlockGeneralParameters::FID},
      {tpDescription, &TSorBlockGeneralParameters::CMT}, {tpStartPlace, &TSorBlockGeneralParameters::OL},
      {tpEndPlace, &TSorBlockGeneralParameters::TL},
  };
  // A disabled part is skipped, so its field keeps whatever text the trace already had.
  for (const Field& field : fields) {
    const TemplatePart part = config.GetTemplatePart(field.part);
    if (!IsPartEnabled(part))
      continue;
    if (field.part == tpFiberID) {
      // The counter moved on when the name was built: FID keeps the number
      // the name carries.
      CString number;
      // With the part text at "8" the trace was named with 7, so FID becomes "7". Going through an
      // integer also drops leading zeros: "008" gives "7" as well.
      number.Format(u"%d", static_cast<int>(DecimalOrZero(part.text) - 1));
      general.*field.text = ToTraceText(number);
    } else {
      general.*field.text = ToTraceText(part.text);
    }
  }
}

// Copies just the five fields that WriteTemplateTexts can fill, so the other general parameters of
// the target trace stay its own.
void CopyTemplateTexts(const TSorBlockGeneralParameters& from, TSorBlockGeneralParameters& to)
{
  to.CID = from.CID;
  to.FID = from.FID;
  to.CMT = from.CMT;
  to.OL = from.OL;
  to.TL = from.TL;
}

// Trace i of a group lists the other traces' files, in group order.
void SetCrossReference(const std::vector<CRef*>& group, const std::vector<CString>& names, size_t i)
{
  // names must run parallel to group, one entry per trace. The list has one place fewer than the
  // group, so entry advances apart from j: with three traces and i = 1, trace 0 goes to entry 0
  // and trace 2 to entry 1.
  TSorBlockZRVParameters& maker = *group[i]->Data->ZRVParameters;
  maker.SetTextCount(static_cast<int32_t>(group.size() - 1));
  size_t entry = 0;
  for (size_t j = 0; j < group.size(); ++j) {
    if (j == i)
      continue;
    maker.WideNames[entry] = TwString(names[j].GetString());
    // Each file is listed twice, wide and narrow. A name that has no narrow form leaves an empty
    // narrow entry, which keeps both lists the same length.
    const std::optional<std::string> narrow = CStringToStdString(names[j]);
    maker.Names[entry] = TString(narrow ? narrow->c_str() : "");
    ++entry;
  }
}

void SetCrossReferences(const std::vector<CRef*>& group, const std::vector<CString>& names)
{
  // A lone trace has nothing to refer to; references it already carries are left untouched.
  if (group.size() < 2)
    return;
  for (size_t i = 0; i < group.size(); ++i)
    SetCrossReference(group, names, i);
}

bool AskToReplace(const CString& path)
{
  // A free path counts as agreement, so the user is asked only when a file would be overwritten.
  if (!CWindowsPathUtils::IsExistentFile(path))
    return true;
  return GetDocumentFilePrompts().askYesNo(FormatString(LoadResourceString(IDS_SAVE_REPLACE_FILE), path.GetString()));
}

uint64_t FreeBytesAt(const CString& folder)
{
  // The first output is the space available to the calling user, which can be less than the free
  // space of the whole disk. A failed query gives 0, which CheckSaveConditions treats as a full
  // disk.
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder, &available, nullptr, nullptr))
    return 0;
  return available.QuadPart;
}

}  // namespace

// Runs before any name is asked for. A running measurement or the lack of a visible trace ends the
// save without a message; a missing folder or too little space is told to the user. Without a
// device manager or measurer the first check is skipped.
bool CCEMorvikReflectDoc::CheckSaveConditions(const CString& folder)
{
  TMeasure* measurer = FindAppDeviceManager() != nullptr ? GetAppDeviceManager().GetMeasurer() : nullptr;
  if (measurer != nullptr && measurer->IsRunning())
    return false;
  if (!refsList.HasVisibleRefs())
    return false;
  DocumentFilePrompts& prompts = GetDocumentFilePrompts();
  if (folder.IsEmpty() || GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
    prompts.showText(LoadResourceString(IDS_FS_NO_DISK));
    return false;
  }
  const uint64_t freeBytes = FreeBytesAt(folder);
  if (freeBytes < kNoRoomBytes) {
    prompts.showText(LoadResourceString(IDS_MEMORY_FULL));
    return false;
  }
  // Here the text used for the refusal above is put as a question: 500000 free bytes ask the user,
  // 400000 refuse outright and 1024000 pass without a word.
  if (freeBytes < kLittleRoomBytes)
    return prompts.askYesNo(LoadResourceString(IDS_MEMORY_FULL));
  return true;
}

// Returns all traces sharing the active trace's groupId, the active one included. An empty list is
// a fatal assertion, so callers run CheckSaveConditions first, which turns away a document with no
// visible trace. The caller does not own the pointers.
std::vector<CRef*> CCEMorvikReflectDoc::GetActiveGroup()
{
  CRef* activeRef = refsList.GetRefCount() > 0 ? &refsList.GetActiveRef() : nullptr;
  FATAL_ASSERT(activeRef);
  std::vector<CRef*> refsToBeSaved = refsList.GetRefsOfGroup(activeRef->groupId);
  FATAL_ASSERT(refsToBeSaved.size() > 0);
  return refsToBeSaved;
}

// Gives one path per trace, in group order, which the callers rely on when they pair paths[i] with
// group[i]. The extension argument only steers the search for used numbers; the paths themselves
// end in ".sor" whatever it is.
std::vector<CString> CCEMorvikReflectDoc::NameGroup(const std::vector<CRef*>& group, const CString& folder,
                                                    const CString& name, const CString& extension, bool numbering)
{
  const FileNameTemplate names(GetAppConfiguration());
  // The number is taken once for the whole group, so its traces differ only by wavelength. If the
  // highest number found in the folder is 4, every trace of the group gets 5.
  const uint32_t number = numbering ? names.HighestNumber(name, folder, Dotted(extension)) + 1 : 0;
  std::vector<CString> paths;
  for (CRef* ref : group) {
    const uint32_t wavelength = static_cast<uint32_t>(ref->GetWavelength());
    const CString stem = numbering ? names.FormatNumberAndWavelength(name, number, wavelength)
                                   : names.FormatWavelength(name, wavelength);
    paths.push_back(CWindowsPathUtils::AppendFileName(folder, stem + Dotted(kSorExtension)));
  }
  return paths;
}

bool CCEMorvikReflectDoc::SaveRef(CRef& ref, const CString& fileName)
{
  // Remembered before the write, so the last saved path changes even when writing fails.
  GetAppConfiguration().SetLastSavedPath(fileName);
  const CString previousName = ref.fileName;
  if (ref.SaveToDisk(fileName))
    return true;
  // The trace is not on disk under that name: it keeps its old one, so it
  // still counts as unsaved.
  ref.fileName = previousName;
  LogMessage("Can't write trace file ", WideToUtf8String(std::u16string(fileName.GetString())).c_str());
  GetDocumentFilePrompts().showText(FormatString(LoadResourceString(IDS_SAVE_WRITE_ERROR), fileName.GetString()));
  return false;
}

CCEMorvikReflectDoc::TemplateFileName CCEMorvikReflectDoc::QueryTemplateFileName(CWnd* parent)
{
  TemplateFileName result;
  const TemplateNameAnswer answer = GetDocumentFilePrompts().templateName(*this, parent);
  if (!answer.accepted)
    return result;
  result.accepted = true;
  result.typeByHand = answer.typeByHand;
  // The name is built only when the template is really going to be used, because building it moves
  // the fiber counter on. For a name typed by hand SaveRefs moves the counter itself.
  if (!result.typeByHand)
    BuildFileNameFromTemplate(GetAppConfiguration(), result.folderPart, result.name);
  return result;
}

// Settles the paths of the whole group first, from the template or from the keyboard, and then
// writes trace by trace. False means that a condition failed, the user backed out or a write
// failed.
bool CCEMorvikReflectDoc::SaveRefs(const CString& folder, const CString& initialName)
{
  if (!CheckSaveConditions(folder))
    return false;
  CWnd* parent = CWnd::GetFocus();
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  const std::vector<CRef*> group = GetActiveGroup();
  CRef& activeRef = refsList.GetActiveRef();
  DocumentFilePrompts& prompts = GetDocumentFilePrompts();

  TemplateFileName templateName;
  if (config.GetTemplateNameEnabled()) {
    templateName = QueryTemplateFileName(parent);
    if (!templateName.accepted)
      return false;
  }
  // With templates switched off templateName keeps its initial values, and the keyboard branch
  // below starts from initialName.
  const bool byTemplate = templateName.accepted && !templateName.typeByHand;
  std::vector<CString> paths;
  if (byTemplate) {
    // Only the active trace receives the texts here; the loop at the end copies them to the rest
    // of the group just before each is written.
    WriteTemplateTexts(config, *activeRef.Data->GeneralParameters);
    CString target = folder;
    // Keeps the template's folder from being nested in itself when the user already stands in it:
    // with the folder part "Line1", the folder "\Data\Line1\" is used as it is, while "\Data"
    // becomes "\Data\Line1".
    if (!templateName.folderPart.IsEmpty() &&
        !EndsWith(CWindowsPathUtils::RemoveTrailingSeparator(folder), templateName.folderPart)) {
      target = CWindowsPathUtils::AppendRelativePath(folder, templateName.folderPart);
      if (!CWindowsPathUtils::CreateDirectoryRecursively(target))
        return false;
    }
    // A template name gets no search for a free number, so AskToReplace is what guards an existing
    // file here.
    paths = NameGroup(group, target, templateName.name, kSorExtension, false);
  } else {
    const FileNameTemplate names(config);
    const FileNameParameters parameters(folder, kSorExtension, names.FindExistingFiles(folder, Dotted(kSorExtension)),
                                        true);
    // After a choice to type by hand the keyboard opens with the template's name as a starting
    // text, otherwise with the caller's.
    const CString initialText = templateName.typeByHand
                                    ? BuildTemplateFileName(config, static_cast<unsigned>(activeRef.GetWavelength()))
                                    : initialName;
    const FileNameKeyboardResult typed =
        prompts.fileNameKeyboard(parameters, LoadResourceString(IDS_SAVE_FILE_NAME_TITLE), initialText, parent);
    if (!typed.accepted)
      return false;
    paths = NameGroup(group, folder, typed.text, kSorExtension, typed.autoNumbering);
    // BuildFileNameFromTemplate was not called on this way, so the counter is advanced here, and
    // only after the name has been accepted.
    if (templateName.typeByHand)
      config.SetFiberCounter(config.GetFiberCounter() + 1);
  }

  // A group of one consists of the active trace, which already has its template texts and needs no
  // cross references.
  if (group.size() == 1) {
    if (!AskToReplace(paths[0]))
      return false;
    return SaveRef(*group[0], paths[0]);
  }
  // References and texts must be in the trace before SaveRef writes it. The loop stops at the
  // first refusal or failed write: if that is the second of three traces, the first stays on disk
  // and the third is not written.
  for (size_t i = 0; i < group.size(); ++i) {
    if (!AskToReplace(paths[i]))
      return false;
    SetCrossReference(group, paths, i);
    if (byTemplate && group[i] != &activeRef)
      CopyTemplateTexts(*activeRef.Data->GeneralParameters, *group[i]->Data->GeneralParameters);
    if (!SaveRef(*group[i], paths[i]))
      return false;
  }
  return true;
}

// Writes one PDF for the whole active group instead of separate trace files. The steps are the
// conditions, the name, the question about overwriting, cross references, the report, and last the
// new names of the traces.
bool CCEMorvikReflectDoc::SaveTraces(int32_t reportKind, const CString& folder, const CString& initialName)
{
  if (!CheckSaveConditions(folder))
    return false;
  const std::vector<CRef*> group = GetActiveGroup();
  DocumentFilePrompts& prompts = GetDocumentFilePrompts();
  const FileNameTemplate names(GetAppConfiguration());
  const FileNameParameters parameters(folder, kReportExtension,
                                      names.FindExistingFiles(folder, Dotted(kReportExtension)), false);
  const FileNameKeyboardResult typed =
      prompts.fileNameKeyboard(parameters, LoadResourceString(IDS_SAVE_FILE_NAME_TITLE), initialName, nullptr);
  if (!typed.accepted)
    return false;
  // With automatic numbering the typed text is only the stem, and the next name for ".sor.pdf"
  // files is made from it; otherwise it is used as typed.
  const CString reportName =
      typed.autoNumbering ? names.MakeNextFileName(typed.text, folder, Dotted(kReportExtension)) : typed.text;
  const CString reportPath = CWindowsPathUtils::AppendFileName(folder, reportName + Dotted(kReportExtension));
  if (CWindowsPathUtils::IsExistentFile(reportPath) &&
      !prompts.askYesNo(
          FormatString(LoadResourceString(IDS_FS_OVERWRITE), CWindowsPathUtils::GetFileName(reportPath).GetString())))
    return false;

  // The traces are named as files beside the report; the names stand for
  // the traces inside it and in the cross references.
  const std::vector<CString> paths = NameGroup(group, folder, typed.text, kSorExtension, typed.autoNumbering);
  // Must come before Generate, which gets pointers to the same trace data.
  SetCrossReferences(group, paths);
  TraceReportGenerator::Traces traces;
  for (size_t i = 0; i < group.size(); ++i)
    traces.push_back({group[i]->Data.get(), CWindowsPathUtils::GetFileName(paths[i])});

  // The waiting display lasts as long as this pointer is held. It is released before the error
  // text is shown, and also if some other exception leaves the function.
  std::shared_ptr<void> waiting = prompts.showWaiting();
  GetAppConfiguration().SetLastSavedPath(reportPath);
  TraceReportGenerator* traceReportGenerator = GetAppReportGenerator();
  FATAL_ASSERT_TEXT(traceReportGenerator != nullptr,
                    "traceReportGenerator.get() && \"Trace report generator not created yet\"");
  bool written = false;
  try {
    // A kind other than these two generates nothing, leaves written false and ends the call with
    // false.
    if (reportKind == TraceReportGenerator::FullReport) {
      traceReportGenerator->Generate(TraceReportGenerator::FullReport, reportPath, traces, kFullReportResolution);
      written = true;
    } else if (reportKind == TraceReportGenerator::BriefReport) {
      traceReportGenerator->Generate(TraceReportGenerator::BriefReport, reportPath, traces, kBriefReportResolution);
      written = true;
    }
  } catch (const treport::TreportException& e) {
    // Also a report engine that cannot start: the traces stay open unsaved.
    waiting.reset();
    LogMessage(("Error during report generation: " + e.GetMessage()).c_str(), "");
    prompts.showText(LoadResourceString(IDS_REPORT_ERROR));
    return false;
  }
  waiting.reset();
  if (!written)
    return false;
  // Reached only after a successful report, so after an error the traces keep their old names.
  for (size_t i = 0; i < group.size(); ++i)
    group[i]->fileName = paths[i];
  return true;
}

// Saves without asking for a name. Works only with both template names and automatic saving
// switched on; false also covers the case that it is off.
bool CCEMorvikReflectDoc::AutoSaveMeasuredTraces()
{
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  if (!config.GetTemplateNameEnabled() || !config.GetAutoSavingEnabled())
    return false;
  CString autoSavingDirPath = config.GetAutoSavingPath();
  if (autoSavingDirPath.IsEmpty())
    autoSavingDirPath = GetAppFileSystem().GetDataDirectoryPath();
  FATAL_ASSERT(autoSavingDirPath.GetLength() > 0);
  DocumentFilePrompts& prompts = GetDocumentFilePrompts();
  if (!CWindowsPathUtils::IsExistentDirectory(autoSavingDirPath)) {
    // Switched off before the question, so that it stays off if the user declines or the folder
    // cannot be created. It comes back on only once the folder exists.
    config.SetAutoSavingEnabled(false);
    const bool create =
        prompts.askWithButtons(LoadResourceString(IDS_AUTOSAVE_FOLDER_MISSING), LoadResourceString(IDS_AUTOSAVE_CREATE),
                               LoadResourceString(IDS_AUTOSAVE_SWITCH_OFF));
    if (!create)
      return false;
    if (!CWindowsPathUtils::CreateDirectoryRecursively(autoSavingDirPath)) {
      prompts.showText(LoadResourceString(IDS_AUTOSAVE_FOLDER_ERROR));
      return false;
    }
    config.SetAutoSavingEnabled(true);
  }

  TMeasure* measurer = GetAppDeviceManager().GetMeasurer();
  FATAL_ASSERT(measurer);
  const int measuringCount = measurer->GetMeasuringCount();
  FATAL_ASSERT(measurer->GetMeasuringCount() <= refsList.GetRefCount());
  std::vector<CRef*> refsToBeSaved;
  int selected = 0;
  for (int slot = 0; slot < TMeasure::MEASURE_WAVELENGTHSNUM; ++slot) {
    if (!measurer->IsUnitDone(slot))
      continue;
    ++selected;
    // The measured traces are the last measuringCount entries of the list, in slot order without
    // the slots that are not done. With 5 traces and a count of 2, the first finished slot gives 5
    // - 2 - 1 + 1 = 3 and the second gives 4.
    const int index = refsList.GetRefCount() - measuringCount - 1 + selected;
    if (index >= 0 && index < refsList.GetRefCount())
      refsToBeSaved.push_back(&refsList.GetRef(index));
  }
  FATAL_ASSERT(refsToBeSaved.size() > 0);
  FATAL_ASSERT((int)refsToBeSaved.size() <= measurer->GetMeasuringCount());
  FATAL_ASSERT((int)refsToBeSaved.size() <= refsList.GetRefCount());

  const TSorData& active = *refsList.GetActiveRef().Data;
  const int pulseWidth = static_cast<int>(active.GetPulseWidthAtTime(active.PointToTime(0)));
  // Stored before the name is built, so that a template using the pulse width sees this
  // measurement's value and not the one before.
  StoreTemplatePulseWidth(config, pulseWidth);
  CString folderPart;
  CString name;
  BuildFileNameFromTemplate(config, folderPart, name);
  CString target = autoSavingDirPath;
  if (!folderPart.IsEmpty())
    target = CWindowsPathUtils::AppendRelativePath(autoSavingDirPath, folderPart);
  if (!CWindowsPathUtils::CreateDirectoryRecursively(target))
    return false;
  const std::vector<CString> paths = NameGroup(refsToBeSaved, target, name, kSorExtension, false);
  // All references are set before the first write, since each file carries the names of the
  // others.
  SetCrossReferences(refsToBeSaved, paths);
  bool saved = true;
  for (size_t i = 0; i < refsToBeSaved.size(); ++i)
    saved = SaveRef(*refsToBeSaved[i], paths[i]) && saved;
  return saved;
}
