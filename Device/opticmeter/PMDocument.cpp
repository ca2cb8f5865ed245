/*
 * Keeps the stored readings in memory, takes new ones from the meter and moves them to and from
 * result files. A new reading goes from AddCurrentResult to AddResult, which appends it before
 * telling the observers, so they find it at the back of the list. Saving asks for a name, writes
 * the whole list, and records the file name and last path only after the write succeeds. Opening
 * parses the file before it asks about unsaved data and replaces the list.
 */
#include "PMDocument.h"

#include <afxwin.h>

#include <algorithm>

#include "OPMMeter.h"
#include "OpticmeterContext.h"
#include "OpticmeterDeviceManager.h"
#include "OpticmeterResources.h"
#include "ResultFile.h"
#include "devui/AppConfig.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/FatalAssertion.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"
#include "devui/StringUtils.h"
#include "win/timeapi.h"

namespace {

constexpr const char* kAssertSource = "PMDocument.cpp";
constexpr const char16_t* kReferenceLevelValue = u"Opticmeter_ReferenceLevel";
constexpr const char16_t* kLastSavedPathValue = u"Opticmeter_LastSavedPath";

// SYSTEMTIME already counts months from 1 and holds the full year, so nothing is adjusted. It has
// no day of the year or daylight flag, so those two fields stay 0.
PMTime LocalTimeNow()
{
  SYSTEMTIME now{};
  GetLocalTime(&now);
  PMTime time;
  time.second = now.wSecond;
  time.minute = now.wMinute;
  time.hour = now.wHour;
  time.day = now.wDay;
  time.month = now.wMonth;
  time.year = now.wYear;
  time.dayOfWeek = now.wDayOfWeek;
  return time;
}

CString AfterLastBackslash(const CString& path)
{
  const int at = path.ReverseFind(u'\\');
  // For "C:\data\a.txt" the last backslash is at 7, so Mid(8) gives "a.txt"; without a backslash
  // the search gives -1 and the whole text is the name.
  return at < 0 ? path : path.Mid(at + 1);
}

}  // namespace

void CPMDocument::AddObserver(CPMDocumentObserver* observer)
{
  FATAL_ASSERT_TEXT(observer, "observer && \"Observer shouldn't be null\"");
  observers.push_back(observer);
}

void CPMDocument::RemoveObserver(CPMDocumentObserver* observer)
{
  FATAL_ASSERT_TEXT(observer, "observer && \"Observer shouldn't be null\"");
  observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void CPMDocument::NotifyObservers(int code)
{
  // An observer may leave while it is told.
  const std::vector<CPMDocumentObserver*> current = observers;
  // The copy still calls an observer that was removed during this round, so it must stay alive
  // until the round ends.
  for (CPMDocumentObserver* observer : current) {
    FATAL_ASSERT_TEXT(observer, "*it");
    observer->OnDocumentChanged(*this, code);
  }
}

void CPMDocument::AddCurrentResult()
{
  OpticmeterDeviceManager* manager = GetOpticmeterDeviceManager();
  FATAL_ASSERT_TEXT(manager, "opticmeterDeviceManager.get()");
  const QdOPMMeter* meter = manager->GetOpmMeter();
  FATAL_ASSERT_TEXT(meter, "opticmeterDeviceManager->GetOpmMeter()");
  PMResult result;
  result.time = LocalTimeNow();
  const int index = meter->GetActiveWaveLengthIndex();
  result.wavelength = meter->GetWaveLength(index);
  result.power = meter->GetPower();
  const bool referenceOn = GetOpticmeterSettings().QueryBool(kReferenceLevelValue).value_or(false);
  // A stored reference of 0 stands for "no reference", which is how the statistics and the file
  // summary later tell relative readings from absolute ones. A missing setting counts as off.
  result.reference = referenceOn ? meter->GetReferenceLevel(index) : 0.0f;
  AddResult(result);
}

void CPMDocument::AddResult(const PMResult& result)
{
  results.push_back(result);
  NotifyObservers(kResultAdded);
}

bool CPMDocument::SaveResults(const CString& folder)
{
  const CString extension = GetFileExtensions().front();
  FileNameParameters parameters(folder, extension, {}, false);
  const FileNameKeyboardResult typed =
      ShowFileNameKeyboard(parameters, LoadResourceString(IDS_OPM_SAVE_FILE_NAME), u"temp", CWnd::GetFocus());
  if (!typed.accepted)
    return false;
  // Typing "run1" for folder "D:\data" gives the name "run1.txt" and the path "D:\data\run1.txt".
  const CString name = FormatString(u"%s.%s", typed.text.GetString(), extension.GetString());
  const CString fullPath = folder + FormatString(u"\\%s.%s", typed.text.GetString(), extension.GetString());
  return SaveResultsTo(fullPath, name);
}

bool CPMDocument::SaveResultsTo(const CString& fullPath, const CString& name)
{
  if (!WriteResultFile(fullPath, results)) {
    ShowMessageText(u"Error writing result file", CWnd::GetForegroundWindow());
    return false;
  }
  fileName = name;
  SetLastSavedPath(fullPath);
  return true;
}

bool CPMDocument::OpenResults(const CString& path)
{
  const std::optional<ResultTree> root = ReadResultFile(path);
  // A file without entries is refused before the question, so the user is never asked to give up
  // data for nothing.
  if (!root || ResultEntries(*root).empty())
    return false;
  if (!results.empty() && !AskQuestion(u"DO YOU REALLY WANT TO OPEN FILE?UNSAVED DATA WILL BE LOST!", u"", u"", u""))
    return false;
  results = ValidResults(*root);
  fileName = AfterLastBackslash(path);
  return true;
}

bool CPMDocument::DescribeResultFile(const CString& path, CString& text)
{
  const std::optional<ResultTree> root = ReadResultFile(path);
  return root && DescribeResultTree(*root, text);
}

CString GetLastSavedPath() { return GetOpticmeterSettings().GetString(kLastSavedPathValue, u""); }

void SetLastSavedPath(const CString& path) { GetOpticmeterSettings().SetString(kLastSavedPathValue, path); }
