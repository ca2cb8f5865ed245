// An input file read whole: its bytes, and the errors of what is no file or
// too large a one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolcli/InputFile.h"

namespace fs = std::filesystem;

TEST(InputFile, ReadsTheWholeFileOrSaysWhyNot)
{
  const fs::path folder = fs::temp_directory_path() / ("input-file-" + std::to_string(getpid()));
  // The folder name carries the process id, so test processes running at the same time do not
  // share files.
  fs::create_directories(folder);
  std::string large(200000, '\0');
  // The values run through 0 to 250 and repeat after 251 bytes, a period that fits no power-of-two
  // block, so a block dropped or read twice changes the result.
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>(i * 31 % 251);
  std::ofstream(folder / "large.bin", std::ios::binary) << large;
  std::ofstream(folder / "empty.bin", std::ios::binary);

  struct Case {
    std::string name;
    size_t limit;
    bool ok;
    int error;
    std::string bytes;
  };
  // The limit is inclusive: 200000 bytes pass at 200000 and fail at 199999. The empty name joins
  // to the folder itself, hence EISDIR.
  const Case cases[] = {
      {"large.bin", 1u << 20, true, 0, large},
      {"large.bin", large.size(), true, 0, large},
      {"large.bin", large.size() - 1, false, EFBIG, ""},
      {"empty.bin", 16, true, 0, ""},
      {"missing.bin", 16, false, ENOENT, ""},
      {"", 16, false, EISDIR, ""},
  };
  for (const Case& c : cases) {
    // The vector starts filled, so the empty file passes only if old contents are cleared.
    std::vector<uint8_t> bytes{1, 2, 3};
    int error = 0;
    const bool ok = toolcli::ReadInputFile((folder / c.name).string(), bytes, error, c.limit);
    EXPECT_EQ(ok, c.ok) << c.name << " " << c.limit;
    if (c.ok)
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
    else
      EXPECT_EQ(error, c.error) << c.name;
  }
  fs::remove_all(folder);
}
