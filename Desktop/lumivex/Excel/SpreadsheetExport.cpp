/*
 * Turns a trace into a tab-separated text file and lets Excel convert that file into a workbook.
 * Start launches Excel; Export writes the hand-over file, has it opened and saved as the target,
 * then deletes it; Stop quits Excel. Without a Start before it, Export only writes and removes the
 * hand-over file.
 */
#include "SpreadsheetExport.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "TExcel.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "utility/HostFile.h"
#include "vcl/AnsiString.h"
#include "vcl/TThread.h"
#include "win/fileapi.h"
#include "win/process.h"
#include "win/userctl.h"

namespace {

vcl::UnicodeString Text(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : vcl::UnicodeString(fallback);
}

// Boxes and status texts belong to the user-interface thread; from there
// the synchronised call runs at once.
void OnMainThread(const std::function<void()>& call) { vcl::TThread::Synchronize(nullptr, call); }

void AppendLine(std::string& out, const char* format, auto... values)
{
  // snprintf returns the length the full text needs, so a row of 200 characters is cut to the 127
  // that fit before the terminating zero.
  char line[128];
  const int n = std::snprintf(line, sizeof line, format, values...);
  if (n > 0)
    out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

bool FileExists(const vcl::UnicodeString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool WriteSpreadsheetTable(TSorData* data, const vcl::UnicodeString& fileName)
{
  std::string table;
  if (data != nullptr) {
    const TSorBlockFixedParameters& fixed = *data->FixedParameters;
    const int32_t points = data->DataPoints->GetPointsCount();
    AppendLine(table, "TNDP\t%ld\n", static_cast<long>(points));
    table += "#\t" + std::string(fixed.UD.c_str(), static_cast<size_t>(fixed.UD.Length())) + "\tdB\n";
    const double uo = data->GeneralParameters->UO;
    for (int32_t i = 0; i < points; ++i) {
      // Distance of the point in km: light speed over the group index, times
      // the time after the user offset (100 ps).
      const double km = SorDistance::KmOfTime(fixed.PointToTime(i) - uo, SorDistance::GroupIndex(fixed.GI));
      AppendLine(table, "%ld\t%lf\t%lf\n", static_cast<long>(i), km,
                 static_cast<double>(data->DataPoints->GetLevel(i)));
    }
  }
  // Null data writes nothing, yet ends in the same error box and false as a failed write.
  if (data != nullptr && devutil::WriteFileReplacing(fileName.c_str(), table.data(), table.size()))
    return true;
  const vcl::UnicodeString text = fileName + u" - " + Text(3102, u"Error writing file.");
  const vcl::UnicodeString caption = Text(3001, u"Error!");
  // The lambda may refer to the locals because Synchronize returns only after the call has run.
  OnMainThread([&] { MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK); });
  return false;
}

TSpreadsheetExport::TSpreadsheetExport(const vcl::UnicodeString& programFolder) : programFolder_(programFolder) {}

TSpreadsheetExport::~TSpreadsheetExport() { Stop(); }

void TSpreadsheetExport::Start(const std::function<void(const vcl::UnicodeString&)>& showStatus)
{
  // A failed Open keeps the object too, so a later Start returns here without another try until
  // Stop has cleared it.
  if (excel_ != nullptr)
    return;
  excel_ = std::make_unique<TExcel>();
  if (!excel_->Open(false) && showStatus) {
    const vcl::UnicodeString text = excel_->LastError();
    OnMainThread([&] { showStatus(text); });
  }
}

void TSpreadsheetExport::Export(TSorData* data, const vcl::UnicodeString& target)
{
  // A hand-over file of this export alone: a measurement and a trace
  // window may export at the same time.
  static std::atomic<unsigned> serial{0};
  // The third export of process 4321 gets ttemp-4321-3.xls: the id separates running programs, the
  // counter the exports within one.
  temporary_ = programFolder_ + u"ttemp-" + vcl::AnsiString(std::to_string(GetCurrentProcessId())).ToUnicode() + u"-" +
               vcl::AnsiString(std::to_string(++serial)).ToUnicode() + u".xls";
  if (WriteSpreadsheetTable(data, temporary_) && excel_ != nullptr) {
    // The old target is deleted only once the table is open, but before the save, since Excel asks
    // before it overwrites a file.
    if (excel_->OpenBook(temporary_) && FileExists(target))
      DeleteFileW(target.c_str());
    excel_->SaveBookAs(target);
    excel_->CloseBook();
  }
  if (FileExists(temporary_))
    DeleteFileW(temporary_.c_str());
}

void TSpreadsheetExport::Stop()
{
  if (excel_ == nullptr)
    return;
  // Quit has to come before the reset: destroying a TExcel sends no Quit of its own.
  excel_->Quit();
  excel_.reset();
}
