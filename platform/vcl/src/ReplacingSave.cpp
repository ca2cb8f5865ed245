/*
 * Saves a whole file through win::ReplacingFile; SaveReplacing first collects the callback's
 * output in a memory stream and hands those bytes to SaveBytesReplacing.
 */
#include "ReplacingSave.h"

#include "standin/path.h"
#include "standin/replacing_file.h"
#include "vcl/Exception.h"
#include "vcl/Format.h"

namespace vcl {

void SaveBytesReplacing(const UnicodeString& fileName, const void* data, size_t size)
{
  win::ReplacingFile file(win::ToHostPath(win::FullWindowsPath(fileName.c_str())).string());
  // Commit runs only after Write has succeeded, so incomplete bytes are not committed.
  if (!file.Write(data, size) || !file.Commit())
    throw EFCreateError(Format(u"Cannot create file \"%s\". %s", fileName, UnicodeString(file.Reason().c_str())));
}

void SaveReplacing(const UnicodeString& fileName, const std::function<void(TStream*)>& write)
{
  TMemoryStream bytes;
  write(&bytes);
  SaveBytesReplacing(fileName, bytes.Memory(), static_cast<size_t>(bytes.Size()));
}

}  // namespace vcl
