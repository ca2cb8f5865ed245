// Fuzz target of the trace reader's disk back-end: the bytes as a file,
// read from disk and from memory. A file that reads whole (status 0) must
// give the same trace both ways; a cut one (status 3) may differ in the
// fields after the cut, where a value the disk read began is taken from the
// file but one from memory is not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

const std::string& ScratchFile()
{
  static const std::string path = "/tmp/sor_fuzz_disk." + std::to_string(getpid()) + ".sor";
  return path;
}

bool WriteScratch(const uint8_t* data, size_t size)
{
  std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct Outcome {
  bool threw = false;
  int32_t status = 0;
  std::vector<uint8_t> written;

  bool operator==(const Outcome&) const = default;
};

Outcome ReadFrom(TSorFile& in)
{
  Outcome o;
  TSorData trace;
  try {
    trace.Read(in);
  } catch (...) {
    o.threw = true;
    return o;
  }
  o.status = in.GetStatus();
  TSorFile out("m");
  trace.Write(out);
  o.written.assign(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
  return o;
}

bool Disagree(const uint8_t* data, size_t size)
{
  TSorFile disk("rb", ScratchFile().c_str());
  if (disk.GetStatus() != SorStatusOk)
    return false;
  const Outcome fromDisk = ReadFrom(disk);
  TSorFile memory("m");
  memory.LoadBuffer(static_cast<int32_t>(size), data);
  const Outcome fromMemory = ReadFrom(memory);
  if (!fromDisk.threw && !fromMemory.threw)
    return (fromDisk.status == SorStatusOk || fromMemory.status == SorStatusOk) && !(fromDisk == fromMemory);
  // One read ended in an exception: the other must not have read it whole.
  if (fromDisk.threw != fromMemory.threw)
    return (fromDisk.threw ? fromMemory : fromDisk).status == SorStatusOk;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 22) || !WriteScratch(data, size))
    return 0;
  // A field the file lacks is stamped with the time of reading: a second
  // that turns between the two reads is no disagreement, so one is
  // confirmed by a second pair of reads.
  if (Disagree(data, size) && Disagree(data, size))
    std::abort();
  return 0;
}
