// Fuzz target: TSorData::Read from memory. Any input must end with a
// status or the read's own exception, never a crash or a hang; a trace that
// reads cleanly must write back to a fixed point.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

std::vector<uint8_t> WriteTrace(TSorData& trace)
{
  TSorFile out("mw");
  trace.Write(out);
  if (out.GetStatus() != SorStatusOk)
    std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 24))
    return 0;
  TSorData trace;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(size), data);
  try {
    trace.Read(in);
  } catch (...) {
    // Bad data ends the read with an exception of any kind (int 0,
    // std::bad_alloc, std::runtime_error); the target only needs no crash.
    return 0;
  }
  // Whatever was read can be written; a clean read is a fixed point after
  // one write (the writer renews only the Map, checksum and revisions).
  const std::vector<uint8_t> once = WriteTrace(trace);
  if (in.GetStatus() != SorStatusOk)
    return 0;
  TSorData again;
  TSorFile back("m");
  back.LoadBuffer(static_cast<int32_t>(once.size()), once.data());
  try {
    again.Read(back);
  } catch (...) {
    // Our own output must read back without an exception.
    std::abort();
  }
  if (back.GetStatus() != SorStatusOk)
    std::abort();
  if (WriteTrace(again) != once)
    std::abort();
  return 0;
}
