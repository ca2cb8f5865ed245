/*
 * Dumps a trace model into a replacing file and reports success only when that file's commit
 * succeeds.
 */
#include "TraceDump.h"

#include "sor/TSorData.h"
#include "standin/path.h"
#include "standin/replacing_file.h"

bool WriteTraceDump(TSorData* data, const vcl::UnicodeString& fileName)
{
  if (data == nullptr || fileName.IsEmpty())
    return false;
  win::ReplacingFile file(win::ToHostPath(fileName.u16()).string());
  if (file.Stream() == nullptr)
    return false;
  data->Dump(file.Stream());
  return file.Commit();
}
