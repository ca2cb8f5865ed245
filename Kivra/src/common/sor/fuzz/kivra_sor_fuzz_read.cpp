// Reads arbitrary bytes as a trace from memory, then computes every
// property and writes the trace back: nothing may crash, hang or grow
// without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/sor/MemorySorFile.h"
#include "common/sor/SorFileException.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"

using namespace Quendor::Sor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  ZrvSorData trace;
  try {
    MemorySorFile file(std::vector<uint8_t>(data, data + size));
    trace.read(file);
    if (file.buffer().size() != size)
      __builtin_trap();  // a read must never grow the source
  } catch (const SorFileException&) {
    return 0;
  }
  for (int32_t prop = 0; prop < kSorPropertyCount; ++prop) {
    (void)getPropertyTextWithUnit(prop, trace);
    (void)hasPropertyValue(prop, trace);
  }
  MemorySorFile out;
  trace.write(out, trace.getFileRevision());
  ZrvSorData again;
  MemorySorFile back(out.buffer());
  again.read(back);
  return 0;
}
