// Fuzz target of the extension's disk trace file: the bytes as a file, read
// from disk and from memory. The two reads must agree: both refuse the file
// (SorFileException) or both give the same trace, written back alike and
// not much larger than the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/sor/DiskSorFile.h"
#include "common/sor/MemorySorFile.h"
#include "common/sor/SorFileException.h"
#include "common/sor/ZrvSorData.h"

using namespace Quendor::Sor;

namespace {

const std::filesystem::path& ScratchFile()
{
  static const std::filesystem::path path = "/tmp/kivra_sor_fuzz_disk." + std::to_string(getpid()) + ".sor";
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
  bool refused = false;
  std::vector<uint8_t> written;

  bool operator==(const Outcome&) const = default;
};

Outcome ReadFrom(SorFile& in)
{
  Outcome o;
  ZrvSorData trace;
  try {
    trace.read(in);
  } catch (const SorFileException&) {
    o.refused = true;
    return o;
  }
  MemorySorFile out;
  trace.write(out, trace.getFileRevision());
  o.written = out.buffer();
  return o;
}

// A trace written back holds what the file held, plus the mandatory blocks a
// file may lack: far more than that is a block grown past its data.
bool Inflated(const Outcome& o, size_t size) { return o.written.size() > 4 * size + 4096; }

bool Disagree(const uint8_t* data, size_t size)
{
  Outcome fromDisk;
  {
    DiskSorFile disk(ScratchFile(), false);
    fromDisk = ReadFrom(disk);
  }
  if (Inflated(fromDisk, size))
    std::abort();
  MemorySorFile memory(std::vector<uint8_t>(data, data + size));
  return !(fromDisk == ReadFrom(memory));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 22) || !WriteScratch(data, size))
    return 0;
  // A field the file lacks may be stamped with the time of reading: a
  // second that turns between the two reads is no disagreement, so one is
  // confirmed by a second pair of reads.
  if (Disagree(data, size) && Disagree(data, size))
    std::abort();
  return 0;
}
