/*
 * Holds one trace: its data, its file name and its display state. Both constructors go through
 * Init, which starts the trace hidden and with empty data. LoadFromDisk reads a file into that
 * same data object and may then analyse it, and SaveToDisk writes it out.
 */
#include "appcore/Ref.h"

#include <algorithm>
#include <exception>
#include <string>

#include "analysis/TSorFilter.h"
#include "appcore/ApplicationMembers.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"
#include "devui/UnicodeUtils.h"
#include "sor/TSorFile.h"
#include "utility/TLogFile.h"

namespace {

constexpr const char* kAssertSource = "Ref";
constexpr uint16_t kAnalysisRequested = 0x0002;  // maker block flags
constexpr int32_t kOpenedFileAnalysis = 7;

}  // namespace

CRef::CRef() { Init(); }

CRef::CRef(const CString& name) : fileName(name) { Init(); }

CRef::~CRef() = default;

void CRef::Init()
{
  Data = std::make_unique<TSorData>();
  // Data has to exist first, because the factory is given the object it points to.
  eventsViewFactory = std::make_unique<CEventsViewFactory>(*Data, GetAppConfiguration(), GetAppPassFailThresholds());
  groupId = -1;
  colour = 0;
  levelOffset = 0.0;
  visible = false;
}

bool CRef::LoadFromDisk(const CString& name)
{
  // The name is taken over before the file is opened, so it changes even if the load returns
  // false.
  fileName = name;
  TSorFile file("rb", name.GetString());
  int32_t status = file.GetStatus();
  if (status == 0) {
    // A damaged file may stop the reader with an exception; it counts as unreadable.
    try {
      Data->Read(file);
      // The status is asked for again because a read can also fail without an exception.
      status = file.GetStatus();
    } catch (const std::exception&) {
      status = -1;
    }
  }
  if (status != 0) {
    if (LogFile != nullptr)
      LogFile->Error('D', "error loading data from file ", WideToUtf8String(name.GetString()).c_str());
    return false;
  }
  // Analysis runs only if the block is present and the bit is set: flags 0x0003 start it, 0x0001
  // do not.
  if (Data->ZRVParameters && (Data->ZRVParameters->Flags & kAnalysisRequested) != 0) {
    TSorFilter filter(Data.get());
    filter.Analyse(kOpenedFileAnalysis);
  }
  return true;
}

bool CRef::SaveToDisk(const CString& name)
{
  fileName = name;
  TSorFile file("wb", name.GetString());
  if (file.GetStatus() != 0)
    return false;
  Data->Write(file);
  // The file takes its name only when closed: that is the save's outcome.
  return file.Close() == SorStatusOk;
}

int CRef::GetWavelength() const
{
  FATAL_ASSERT(Data);
  FATAL_ASSERT(Data->GeneralParameters);
  return Data->GeneralParameters->NW;
}

CEventsView& CRef::GetEventsView()
{
  FATAL_ASSERT_TEXT(eventsViewFactory.get(), "eventsViewFactory.get()");
  return eventsViewFactory->GetEventsView();
}

const CEventsView& CRef::GetEventsView() const
{
  FATAL_ASSERT_TEXT(eventsViewFactory.get(), "eventsViewFactory.get()");
  return eventsViewFactory->GetEventsView();
}

CString CRef::GetName() const
{
  if (fileName.IsEmpty())
    return CString();
  // The later of the two separators wins. With neither, both searches give -1 and Mid(0) keeps the
  // whole text.
  const int slash = std::max(fileName.ReverseFind(u'\\'), fileName.ReverseFind(u'/'));
  const CString name = fileName.Mid(slash + 1);
  // The dot is looked for after the folder is cut off, so a dot in a folder name does no harm:
  // "\a.b\c.d.sor" gives "c.d".
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}
