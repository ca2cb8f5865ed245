// Opening traces into the document: trace files with the rest of their
// group, reports with the traces they carry, and the file manager's preview.
#include <exception>

#include "analysis/TSorFilter.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/BrantelUIException.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/DocumentFilePrompts.h"
#include "appcore/FileResources.h"
#include "appcore/SorFromPdfExtractor.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "devui/WindowsPathUtils.h"
#include "sor/TSorFile.h"

namespace {

constexpr const char* kAssertSource = "CEMorvikReflectDoc";
constexpr uint16_t kAnalysisRequested = 0x0002;  // maker block flags
constexpr int32_t kOpenedFileAnalysis = 7;
const char16_t* const kSorExtension = u"sor";
const char16_t* const kReportExtension = u"sor.pdf";

void AnalyseWhenAsked(TSorData& data)
{
  // The maker block is optional, so its presence is tested before its flags; without the flag the
  // data stays as read.
  if (data.ZRVParameters && (data.ZRVParameters->Flags & kAnalysisRequested) != 0) {
    TSorFilter filter(&data);
    filter.Analyse(kOpenedFileAnalysis);
  }
}

// The last component of a name that came from a file, cut at either
// separator: it never leads out of the folder it is put in.
CString NamePart(const CString& path)
{
  // Without a separator both searches give -1, and Mid(0) returns the whole name. "\Data/a.sor"
  // gives "a.sor", and a path ending in a separator gives an empty name.
  const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Mid(cut + 1);
}

// A file at exactly this path: no wildcard of a stored path is expanded.
bool IsExactFile(const CString& path)
{
  if (path.IsEmpty() || path.FindOneOf(u"*?") >= 0)
    return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Where a group member named in a trace file is: at its stored path, else
// by its name beside the opened file; empty when at neither or when it is no
// trace file.
CString FindGroupMember(const CString& storedPath, const CString& openedPath)
{
  if (storedPath.IsEmpty())
    return CString();
  CString candidate = storedPath;
  if (!IsExactFile(candidate)) {
    const CString name = NamePart(storedPath);
    if (name.IsEmpty())
      return CString();
    const int slash = openedPath.ReverseFind(u'\\');
    // Left(slash + 1) keeps the backslash: stored "\Old\b.sor" with "\Data\a.sor" opened gives
    // "\Data\b.sor". If the opened path has no backslash, the bare name is tried.
    candidate = openedPath.Left(slash + 1) + name;
    if (!IsExactFile(candidate))
      return CString();
  }
  if (CWindowsPathUtils::GetFileExtensions(candidate) != kSorExtension)
    return CString();
  return candidate;
}

std::vector<CString> GroupPaths(const TSorData& data)
{
  std::vector<CString> paths;
  // A trace without a maker block names no group members, so callers get an empty list, not an
  // error.
  if (!data.ZRVParameters)
    return paths;
  for (const TwString& entry : data.ZRVParameters->WideNames)
    paths.emplace_back(entry.c_str(), entry.Length());
  return paths;
}

}  // namespace

std::vector<CString> CCEMorvikReflectDoc::GetSupportedExtensions() { return {kSorExtension, kReportExtension}; }

bool CCEMorvikReflectDoc::IsSupportedFile(const CString& path)
{
  if (path.IsEmpty())
    return false;
  const CString extensions = CWindowsPathUtils::GetFileExtensions(path);
  for (const CString& supported : GetSupportedExtensions())
    if (extensions == supported)
      return true;
  return false;
}

bool CCEMorvikReflectDoc::OpenFile(const CString& path)
{
  if (!IsSupportedFile(path))
    return false;
  const CString extensions = CWindowsPathUtils::GetFileExtensions(path);
  if (extensions == kSorExtension)
    return OpenSorFile(path);
  if (extensions == kReportExtension)
    return OpenReportFile(path);
  // Reached only if an extension is added to GetSupportedExtensions without a branch above to open
  // it.
  FATAL_ASSERT(false && "Attempting open unsupported file");
  return false;
}

bool CCEMorvikReflectDoc::IsSavedRef(const CRef& ref) const
{
  const CFileSystem& fileSystem = GetAppFileSystem();
  const std::u16string name(ref.fileName.GetString());
  // A trace counts as saved when its name contains the flash or removable folder path. The test
  // looks at the name alone, not at whether the file exists.
  return name.find(fileSystem.GetFlashFolderPath().GetString()) != std::u16string::npos ||
         name.find(fileSystem.GetRemovableFolderPath().GetString()) != std::u16string::npos;
}

bool CCEMorvikReflectDoc::MakeRoomForTrace()
{
  // True means one more trace fits, if need be because trace 0 was dropped. The user is asked only
  // when QuerySave is on and that trace is unsaved; on a no, nothing is deleted and false comes
  // back.
  if (refsList.CanAddRef())
    return true;
  CRef& oldest = refsList.GetRef(0);
  if (GetAppConfiguration().GetQuerySave() && !IsSavedRef(oldest)) {
    const CString question = FormatString(LoadResourceString(IDS_OPEN_DROPS_UNSAVED), oldest.GetName().GetString());
    if (!GetDocumentFilePrompts().askYesNo(question))
      return false;
  }
  refsList.DeleteRef(0);
  return true;
}

bool CCEMorvikReflectDoc::OpenSorFile(const CString& path)
{
  // The waiting box of an open, closed on every way out.
  const std::shared_ptr<void> waiting = GetDocumentFilePrompts().showWaiting();
  GetAppConfiguration().SetLastOpenedPath(path);
  // Taken before the file is read, so a failed open uses up a number. Groups need distinct
  // numbers, not consecutive ones.
  const int32_t group = TakeOpenedGroupNumber();
  auto ref = std::make_unique<CRef>();
  ref->groupId = group;
  // Loading comes before making room, so an unreadable file doesn't cost the user an open trace.
  if (!ref->LoadFromDisk(path))
    return false;
  if (!MakeRoomForTrace())
    return false;
  // Read out before AppendRef is handed the pointer, as ref may no longer hold the trace
  // afterwards.
  const std::vector<CString> members = GroupPaths(*ref->Data);
  // The append itself happens inside the assertion, so the macro must evaluate its argument in
  // every build.
  FATAL_ASSERT(refsList.AppendRef(ref));

  bool groupWanted = false;
  for (const CString& stored : members) {
    const CString candidate = FindGroupMember(stored, path);
    if (candidate.IsEmpty())
      continue;
    if (!groupWanted) {
      // Asked once, at the first member actually found. A no ends the loop but leaves the opened
      // trace in place and the open successful.
      if (!GetDocumentFilePrompts().askYesNo(LoadResourceString(IDS_OPEN_WHOLE_GROUP)))
        break;
      groupWanted = true;
    }
    if (candidate.GetLength() <= 1)
      continue;
    if (!refsList.CanAddRef() && !MakeRoomForTrace())
      return false;
    GetDocumentFilePrompts().pumpWaiting();
    auto member = std::make_unique<CRef>();
    member->groupId = group;
    // An unreadable member is passed over and the rest of the group still loads.
    if (!member->LoadFromDisk(candidate))
      continue;
    if (!refsList.CanAddRef())
      refsList.DeleteRef(0);
    FATAL_ASSERT(refsList.AppendRef(member));
  }
  redrawAll = true;
  return true;
}

bool CCEMorvikReflectDoc::OpenReportFile(const CString& path)
{
  // The waiting box of an open, closed on every way out.
  const std::shared_ptr<void> waiting = GetDocumentFilePrompts().showWaiting();
  GetAppConfiguration().SetLastOpenedPath(path);
  const int32_t group = TakeOpenedGroupNumber();
  std::unique_ptr<SorFromPdfExtractor> extractor;
  try {
    extractor = std::make_unique<SorFromPdfExtractor>(path);
  } catch (const BrantelUIException& e) {
    LogMessage("Can't open report: ", e.what());
    return false;
  }
  for (size_t n = 0; n < extractor->GetSorDataCount(); ++n) {
    ExtractedSorData extracted = extractor->ReadSorData(n);
    if (!extracted.data)
      return false;
    // Runs before Assign, so that the ref receives the data as analysed.
    AnalyseWhenAsked(*extracted.data);
    // The name inside the report has no folder: the trace counts as unsaved.
    auto ref = std::make_unique<CRef>(NamePart(extracted.name));
    ref->groupId = group;
    ref->Data->Assign(extracted.data.get());
    // Freed now and not at the end of the pass, so it isn't held while MakeRoomForTrace may wait
    // for an answer.
    extracted.data.reset();
    if (!MakeRoomForTrace())
      return false;
    FATAL_ASSERT(refsList.AppendRef(ref));
  }
  redrawAll = true;
  return true;
}

std::unique_ptr<CRef> CCEMorvikReflectDoc::LoadPreviewRef(const CString& path, bool& moreTraces)
{
  // A preview leaves the trace list, the group numbers and the last opened path alone. The flag is
  // cleared first, so it is defined on each early return as well.
  moreTraces = false;
  if (!IsSupportedFile(path))
    return nullptr;
  const CString extensions = CWindowsPathUtils::GetFileExtensions(path);
  if (extensions == kSorExtension) {
    auto ref = std::make_unique<CRef>(path);
    TSorFile file("rb", path.GetString());
    if (file.GetStatus() != 0)
      return nullptr;
    try {
      ref->Data->ReadBrief(file);
    } catch (const std::exception&) {
      return nullptr;
    }
    // The status is tested again because a failed read may show up there without an exception.
    if (file.GetStatus() != 0)
      return nullptr;
    for (const CString& stored : GroupPaths(*ref->Data)) {
      // Uses the same search as OpenSorFile, so only members an open could find count. One is
      // enough.
      if (!FindGroupMember(stored, path).IsEmpty()) {
        moreTraces = true;
        break;
      }
    }
    return ref;
  }
  if (extensions == kReportExtension) {
    try {
      SorFromPdfExtractor extractor(path);
      if (extractor.GetSorDataCount() == 0)
        return nullptr;
      ExtractedSorData extracted = extractor.ReadSorDataBrief(0);
      if (!extracted.data)
        return nullptr;
      auto ref = std::make_unique<CRef>();
      ref->Data->Assign(extracted.data.get());
      // Only the first trace of the report is read; the count alone tells whether there are
      // others.
      moreTraces = extractor.GetSorDataCount() > 1;
      return ref;
    } catch (const BrantelUIException&) {
      return nullptr;
    }
  }
  FATAL_ASSERT(false && "Attempting open unsupported file");
  return nullptr;
}
