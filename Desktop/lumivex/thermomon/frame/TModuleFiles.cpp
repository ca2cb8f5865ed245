/*
 * Reads and writes trace documents as files and keeps the log that their failures go to. Both
 * directions judge success by the stream's status and set the document's FileName only when all
 * went well.
 */
#include "TModuleFiles.h"

#include <cstdio>

#include "sor/TSorFile.h"
#include "win/codepage.h"

namespace {

// The trace files are named by Windows paths of the machine (ANSI).
std::u16string WidePath(const std::string& path) { return win::MultiByteToWide(1251, path.c_str()); }

std::vector<std::string>& Lines()
{
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

void AppLog(const std::string& line)
{
  std::vector<std::string>& lines = Lines();
  // The check runs before the append, so the list settles at 1001 lines, the oldest dropped first.
  if (lines.size() > 1000)
    lines.erase(lines.begin());
  lines.push_back(line);
  std::fprintf(stderr, "%s\n", line.c_str());
}

const std::vector<std::string>& AppLogLines() { return Lines(); }

void ClearAppLog() { Lines().clear(); }

bool TModuleFiles::LoadRef(TRef* ref, const std::string& path)
{
  TSorFile stream("rb", WidePath(path).c_str());
  bool ok = stream.GetStatus() == SorStatusOk;
  if (ok) {
    try {
      ref->Data()->Read(stream);
      // Reading up to the end of the file counts as success too.
      ok = stream.GetStatus() == SorStatusOk || stream.GetStatus() == SorStatusEndOfData;
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    AppLog("error reading data from file " + path);
    // A failed read may have filled some blocks, so all are replaced by fresh ones.
    ref->Data()->DeleteBlocks();
    ref->Data()->CreateBlocks();
    return false;
  }
  ref->FileName = path;
  return true;
}

bool TModuleFiles::SaveRef(TRef* ref, const std::string& path)
{
  TSorFile stream("wb", WidePath(path).c_str());
  if (stream.GetStatus() == SorStatusOk)
    ref->Data()->Write(stream);
  if (stream.GetStatus() != SorStatusOk) {
    AppLog("error writting data to file " + path);
    return false;
  }
  ref->FileName = path;
  return true;
}
