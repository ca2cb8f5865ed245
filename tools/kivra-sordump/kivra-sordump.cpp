// Prints a trace file as the shell extension reads it: the Map, every block
// it lists, then the 43 properties as the file manager shows them.
//   kivra-sordump FILE.sor
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "SorBlockPlacement.h"
#include "common/sor/DiskSorFile.h"
#include "common/sor/SorBlockMap.h"
#include "common/sor/SorFileException.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "toolcli/ToolCommandLine.h"

using namespace Quendor::Sor;

namespace {

const toolcli::ToolInfo kTool{"kivra-sordump",
                              "FILE.sor",
                              "Prints a trace file as the shell extension reads it: the Map, every block it lists\n"
                              "and the properties the file manager shows.",
                              {},
                              "kivra-sordump link.sor",
                              1,
                              1,
                              "FILE.sor"};

}  // namespace

// Reads the file in three passes: the Map alone, the whole trace, then the raw bytes. Each check
// that ends the run comes before map.dump, so a file rejected with exit code 1 leaves no partial
// dump on standard output.
int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const char* const name = args.Operands()[0].c_str();
  const std::filesystem::path path = name;
  ZrvSorData trace;
  SorBlockMap map;
  try {
    // The Map is kept apart from the trace because its entries give the order and sizes used
    // below, while the trace supplies the block contents. A SorFileException from either read ends
    // the run here.
    DiskSorFile mapFile(path, false);
    map.read(mapFile, kStandardMaxRevision);
    DiskSorFile file(path, false);
    trace.read(file);
  } catch (const SorFileException& error) {
    std::fprintf(stderr, "kivra-sordump: %s: %s\n", name, error.what());
    return 1;
  }
  // Read with the tolerance the file manager's view has, but not a valid
  // file, as sordump says too.
  if (trace.getChecksumCheck().cutShort) {
    std::fprintf(stderr, "kivra-sordump: %s: the file ends before its checksum\n", argv[1]);
    return 1;
  }
  {
    // The placement check works on the file's own bytes, not on parsed blocks, so the file is
    // loaded once more as plain binary.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SorListedBlock> listed;
    // Entry 0 is the Map itself. Its revision and size go to the check as separate arguments, so
    // the listed blocks start at entry 1.
    for (size_t i = 1; i < map.getCount(); ++i)
      listed.push_back({map.getElement(i).id, map.getElement(i).size});
    // An empty text means that no misplaced block was found; otherwise it names the block for the
    // message.
    const std::string misplaced = FirstMisplacedBlock(bytes, map.getElement(0).revision, map.getMapSize(), listed);
    if (!misplaced.empty()) {
      std::fprintf(stderr, "kivra-sordump: %s: the block %s is not where the Map places it\n", name, misplaced.c_str());
      return 1;
    }
  }

  map.dump(std::cout);
  for (size_t i = 1; i < map.getCount(); ++i) {
    // A listed block is left out of the dump when the trace has no object for it or when the Map
    // gives it size 0.
    const SorBlock* block = trace.getBlock(map.getElement(i).id);
    if (block != nullptr && map.getElement(i).size != 0)
      block->dump(std::cout);
  }
  const SorChecksumCheck& check = trace.getChecksumCheck();
  if (check.present) {
    // The order of the tests matters: the last text is reached only when differs() is false
    // although the two values are unequal, for example stored 0x1234 with computed 0xABCD.
    const char* verdict = check.differs()                  ? "DOES NOT MATCH"
                          : check.stored == check.computed ? "matches"
                                                           : "matches when started from 0";
    char text[160];
    std::snprintf(text, sizeof text, "Checksum: stored 0x%04X, computed 0x%04X, from 0 0x%04X: %s", check.stored,
                  check.computed, check.computedFromZero, verdict);
    std::cout << std::endl << text << std::endl;
    // A mismatch is only a warning: the properties still follow and the exit code stays 0.
    if (check.differs())
      std::fprintf(stderr, "kivra-sordump: %s: warning: checksum 0x%04X stored, 0x%04X computed\n", name, check.stored,
                   check.computed);
  }
  // A number base set on a stream stays set, so std::dec clears what a block dump may have left on
  // std::cout.
  std::cout << std::dec << std::endl << "Properties" << std::endl;
  for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
    std::cout << getPropertyName(prop) << ": " << getPropertyTextWithUnit(prop, trace) << std::endl;
  return 0;
}
