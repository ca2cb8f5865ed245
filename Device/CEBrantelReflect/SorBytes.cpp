/*
 * Writes a trace into a file object held in memory and returns its contents.
 */
#include "SorBytes.h"

#include "sor/SorFileBackend.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

std::vector<uint8_t> GetSorBytes(TSorData& data)
{
  TSorFile file("m", "");
  data.Write(file);
  if (file.GetStatus() != 0)
    return {};
  const SorFileBackend* backend = file.GetBackend();
  if (backend == nullptr || backend->GetBuffer() == nullptr)
    return {};
  // Copied out because the file object ends with this function.
  const uint8_t* bytes = backend->GetBuffer();
  return std::vector<uint8_t>(bytes, bytes + backend->GetBufferSize());
}
