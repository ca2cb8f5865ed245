// A trace handed to the spreadsheet program: its data points as the
// tab-separated table the program opens, saved by it as a workbook beside
// the trace. Usable from the measurement thread: boxes and the status text
// reach the user-interface thread through synchronised calls.
#pragma once

#include <functional>
#include <memory>

#include "vcl/UnicodeString.h"

class TSorData;
class TExcel;

// The table: "TNDP\t" and the first group's point count, "#\t" the distance
// unit and "\tdB", then one row per point: index, km, dB. False (after the
// error box with the file name and "Error writing file.") when the file
// could not be written whole.
bool WriteSpreadsheetTable(TSorData* data, const vcl::UnicodeString& fileName);

class TSpreadsheetExport {
public:
  // programFolder with its final '\': where the tables are handed over.
  explicit TSpreadsheetExport(const vcl::UnicodeString& programFolder);
  TSpreadsheetExport(const TSpreadsheetExport&) = delete;
  TSpreadsheetExport& operator=(const TSpreadsheetExport&) = delete;
  ~TSpreadsheetExport();

  // Starts the spreadsheet program once; its failure text goes to
  // showStatus (on the user-interface thread). The object stays either way.
  void Start(const std::function<void(const vcl::UnicodeString&)>& showStatus);
  // The trace's table as the workbook target (an existing one replaced).
  void Export(TSorData* data, const vcl::UnicodeString& target);
  void Stop();
  TExcel* Excel() const { return excel_.get(); }
  // The hand-over file of the last export (gone after it).
  const vcl::UnicodeString& LastTemporary() const { return temporary_; }

private:
  vcl::UnicodeString programFolder_;
  std::unique_ptr<TExcel> excel_;
  vcl::UnicodeString temporary_;
};
