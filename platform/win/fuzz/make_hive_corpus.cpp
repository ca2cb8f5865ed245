// Writes the seed inputs of the hive reader's fuzz target into a folder (a
// host path): an empty hive, one of nested keys with values of each kind,
// and a deep one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../src/registry_file.h"

using namespace win::registry;

namespace {

void Save(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
  // Binary mode keeps 0x0A bytes from being translated on hosts that do so; an existing seed of
  // the same name is truncated and replaced.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void SetValue(Key& key, const std::u16string& name, uint32_t type, std::vector<uint8_t> data)
{
  // Appends without looking for the name, so callers must keep names distinct within a key.
  key.values.push_back(Value{name, type, std::move(data)});
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hive_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Makes missing parents too and accepts an existing folder; opening a stream in Save creates no
  // folders.
  std::filesystem::create_directories(folder);

  {
    Tree empty;
    Save(folder / "empty.hive", SerializeHive(empty));
  }
  {
    Tree tree;
    bool created = false;
    Key& software = tree.AddSubkey(tree.Root(2), u"Software", u"", created);
    Key& zrv = tree.AddSubkey(software, u"ZRV", u"class", created);
    // String data is UTF-16LE bytes with its terminating zero word included.
    SetValue(zrv, u"ID_DLL", 1, {'l', 0, 'i', 0, 'b', 0, 0, 0});
    // Little-endian DWORD: 0x0001C200, which is 115200.
    SetValue(zrv, u"Speed", 4, {0x00, 0xC2, 0x01, 0x00});
    SetValue(zrv, u"", 3, {1, 2, 3});
    // A multi-string: "a" and "b" each end in a zero word, and one more zero word ends the list.
    SetValue(zrv, u"Paths", 7, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    tree.AddSubkey(zrv, u"Settings", u"", created);
    tree.AddSubkey(tree.Root(0), u".sor", u"", created);
    Save(folder / "keys.hive", SerializeHive(tree));
  }
  {
    Tree tree;
    bool created = false;
    // A pointer, since a reference could not be moved down to each new key.
    Key* key = &tree.Root(1);
    for (int i = 0; i < 12; ++i)
      key = &tree.AddSubkey(*key, u"level" + std::u16string(1, static_cast<char16_t>(u'a' + i)), u"", created);
    // The key is now the twelfth level, "levell", so the value lies at the bottom of the chain.
    SetValue(*key, u"deep", 4, {1, 0, 0, 0});
    Save(folder / "deep.hive", SerializeHive(tree));
  }
  return 0;
}
