// Writes the hand-built trace fixtures into a folder, as the seed corpus of
// the extension reader's fuzz target.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../tests/KivraTestBytes.h"

namespace {

// Binary mode keeps bytes that look like line ends from being translated on platforms that do so.
// A file of the same name is replaced.
void save(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivra_sor_make_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Creates missing parent folders too and accepts a folder that already exists, so the tool can
  // be run again on the same one.
  std::filesystem::create_directories(folder);
  const auto issue2 = KivraTestStandardFile(200, 40);
  save(folder, "issue2.sor", issue2);
  save(folder, "issue1.sor", KivraTestStandardFile(100, 40));
  // The end iterator moves back 30 bytes, so the fixture must be at least that long.
  save(folder, "cut-in-data.sor", std::vector<uint8_t>(issue2.begin(), issue2.end() - 30));
  save(folder, "cut-in-crc.sor", std::vector<uint8_t>(issue2.begin(), issue2.end() - 1));
  KivraTestBytes foo;
  foo.str("Foo").u32(1).u32(2);
  save(folder, "unknown-block.sor",
       KivraTestFile(200, {KivraTestGenParams(200), {"Foo", 200, foo.bytes}, KivraTestCksum(200)}));
  // The file is given 300 while its only listed block stays at 200, so the two numbers differ.
  save(folder, "map-300.sor", KivraTestFile(300, {KivraTestGenParams(200)}));

  Quendor::Sor::ZrvSorData rich;
  // The trace starts from the bytes of issue2.sor; the lines below add to it before it is written.
  KivraTestRead(rich, issue2);
  Quendor::Sor::SorBlockKeyEventsElement event;
  rich.KeyEvents.events = {event, event};
  rich.KeyEvents.setRevision(200);
  rich.LnkParams.landmarks.emplace_back();
  rich.LnkParams.setRevision(200);
  rich.ZRVParams.setAveragingScaleFactor(4);
  rich.ZRVParams.setRevision(206);
  rich.ZRVParams.WavelengthLinks = {"1550"};
  save(folder, "rich.sor", KivraTestWrite(rich));
  return 0;
}
