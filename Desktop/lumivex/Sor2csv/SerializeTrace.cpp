#include "SerializeTrace.h"

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

std::vector<uint8_t> SerializeTrace(TSorData* trace)
{
  std::vector<uint8_t> bytes;
  if (trace == nullptr)
    return bytes;
  TSorFile stream("m", "");
  trace->Write(stream);
  const uint8_t* buffer = stream.GetBuffer();
  if (buffer != nullptr && stream.GetBufferSize() > 0)
    bytes.assign(buffer, buffer + stream.GetBufferSize());
  stream.Close();
  return bytes;
}
