// The machine's printers and their print jobs.
//
// Printers are configured in the registry, as the originals keep them:
// HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<name> with
// "Resolution" (REG_DWORD, dots per inch), and the default printer in
// HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows "Device"
// ("<name>,winspool,Ne00:"). A machine whose registry has no Printers key
// has one printer, "Simulated Printer" at 600 dpi, its default; an empty
// Printers key is a machine without printers.
//
// Failures to inject, per printer (tests, and scripts driving a program):
// "Fault" (REG_SZ) "offline" (StartDoc fails, ERROR_NOT_READY),
// "paper-out" (EndPage fails with ERROR_OUT_OF_PAPER) or "cancel" (EndPage
// fails with ERROR_PRINT_CANCELLED, as when the job is cancelled in the
// queue), the page faults after "FaultAfterPages" (REG_DWORD) good pages.
//
// A job (StartDoc … EndDoc on a "WINSPOOL" DC) goes to its own folder
// <spool folder>/print/<n>/ (standin/spool.h): each page as page-<p>.png when
// EndPage ends it, the printed sheets as document.pdf (Qt's PDF writer) when
// EndDoc ends the job: every page once, or DEVMODE dmCopies times (collated
// 1,2,1,2 with dmCollate DMCOLLATE_TRUE, else 1,1,2,2), on the job's paper
// and orientation. A job that fails or is aborted writes no PDF; job.txt in
// the folder tells what happened ("printed", "failed: <error>",
// "aborted").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

#ifndef ERROR_OUT_OF_PAPER
#define ERROR_OUT_OF_PAPER 28L
#endif
#ifndef ERROR_PRINT_CANCELLED
#define ERROR_PRINT_CANCELLED 63L
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif

extern "C" {
// The default printer's name; FALSE with ERROR_FILE_NOT_FOUND without one,
// ERROR_INSUFFICIENT_BUFFER (and the size needed) for a small buffer.
BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
}
#define GetDefaultPrinter GetDefaultPrinterW

namespace win::print {

struct Printer {
  std::u16string name;
  int dpi = 600;
  std::u16string fault;  // "", "offline", "paper-out", "cancel"
  DWORD faultAfterPages = 0;
};

std::vector<Printer> Printers();
std::optional<Printer> FindPrinter(std::u16string_view name);  // names ignore case
std::optional<Printer> DefaultPrinter();
// Adds or replaces a printer (the built-in one is kept when it was the
// machine's only printer); false when the registry cannot be written.
bool AddPrinter(const Printer& printer, bool makeDefault = false);
bool RemovePrinter(std::u16string_view name);

}  // namespace win::print
