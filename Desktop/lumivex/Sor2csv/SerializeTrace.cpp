#include "SerializeTrace.h"

#include "sor/SorBytes.h"
#include "sor/TSorData.h"

// A trace the writer cannot write whole gives no bytes: never part of one.
std::vector<uint8_t> SerializeTrace(TSorData* trace)
{
  if (trace == nullptr)
    return {};
  return WriteSorBytes(*trace);
}
