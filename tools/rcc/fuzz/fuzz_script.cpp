// Fuzz target of the resource compiler: the bytes as a script, preprocessed,
// parsed and laid out into the resource directory as rcc does. A script
// ends in resources or in a CompileError (rcc's "file:line: error"), never in
// a crash, a hang or another exception. Includes and data files are found
// in the fixture folder of the resource tests.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "Parser.h"
#include "Preprocessor.h"
#include "ResourceDirectory.h"

namespace fs = std::filesystem;

namespace {

const fs::path& ScratchScript()
{
  static const fs::path path = fs::temp_directory_path() / ("rcc_fuzz_script." + std::to_string(getpid()) + ".rc");
  return path;
}

bool WriteScratch(const uint8_t* data, size_t size)
{
  std::FILE* f = std::fopen(ScratchScript().c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16) || !WriteScratch(data, size))
    return 0;
  const std::vector<fs::path> includeDirs = {RCC_FUZZ_INCLUDE_DIR};
  try {
    rcc::Preprocessor pp(includeDirs);
    std::vector<rcc::Token> tokens = pp.Run(ScratchScript());
    rcc::Parser parser(std::move(tokens), includeDirs, 0x0409);
    const std::vector<rcc::Resource> resources = parser.Parse();
    const std::vector<uint8_t> directory = rcc::BuildDirectory(resources);
    (void)rcc::DirectorySource(directory, "fuzz.rc");
  } catch (const rcc::CompileError&) {}
  return 0;
}
