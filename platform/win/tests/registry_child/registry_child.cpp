// Second process of the registry tests: one registry action per run, on the
// hive its environment names (WIN_REGISTRY). Keys are below HKEY_LOCAL_MACHINE.
//   set KEY NAME TEXT     REG_SZ value with its NUL (key created)
//   get KEY NAME          prints the text of a REG_SZ value
//   delete KEY            deletes the key with its branch
//   dump KEY              prints "name<TAB>type<TAB>hex" per value
//   fill KEY PREFIX N     creates KEY\PREFIX0 .. PREFIX<N-1>, each with "Index"
//   churn KEY             writes for ever (see below); "ready" after the first round
//   where                 prints the hive file in use
// Failures print "error <code>" and end with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "standin/text.h"

namespace {

int Fail(LONG code)
{
  std::printf("error %ld\n", static_cast<long>(code));
  return 1;
}

std::u16string W(const char* text) { return win::Utf8ToUtf16(text); }

int Set(const char* key, const char* name, const char* text)
{
  HKEY h = nullptr;
  if (LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
    return Fail(r);
  std::u16string value = W(text);
  LONG r = RegSetValueExW(h, W(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * 2));
  RegCloseKey(h);
  return r ? Fail(r) : 0;
}

int Get(const char* key, const char* name)
{
  HKEY h = nullptr;
  if (LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key).c_str(), 0, KEY_READ, &h))
    return Fail(r);
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExW(h, W(name).c_str(), nullptr, &type, nullptr, &size);
  std::u16string text(size / 2, u'\0');
  if (r == ERROR_SUCCESS)
    r = RegQueryValueExW(h, W(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(h);
  if (r)
    return Fail(r);
  text.resize(win::WideLength(text.c_str()));
  std::printf("%s\n", win::Utf16ToUtf8(text).c_str());
  return 0;
}

int Dump(const char* key)
{
  HKEY h = nullptr;
  if (LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key).c_str(), 0, KEY_READ, &h))
    return Fail(r);
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameCount = 256, type = 0, size = 0;
    LONG r = RegEnumValueW(h, i, name, &nameCount, nullptr, &type, nullptr, &size);
    if (r == ERROR_NO_MORE_ITEMS)
      break;
    if (r)
      return Fail(r);
    std::vector<BYTE> data(size);
    nameCount = 256;
    if ((r = RegEnumValueW(h, i, name, &nameCount, nullptr, &type, data.data(), &size)))
      return Fail(r);
    std::printf("%s\t%u\t", win::Utf16ToUtf8(std::u16string(name, nameCount)).c_str(), type);
    for (DWORD k = 0; k < size; ++k)
      std::printf("%02x", data[k]);
    std::printf("\n");
  }
  RegCloseKey(h);
  return 0;
}

int Fill(const char* key, const char* prefix, int count)
{
  for (int i = 0; i < count; ++i) {
    std::string path = std::string(key) + "\\" + prefix + std::to_string(i);
    HKEY h = nullptr;
    if (LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(path.c_str()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &h, nullptr))
      return Fail(r);
    DWORD index = static_cast<DWORD>(i);
    LONG r = RegSetValueExW(h, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index), 4);
    RegCloseKey(h);
    if (r)
      return Fail(r);
  }
  return 0;
}

// Round n: creates KEY\Step<n>, writes "Blob" (1 MiB: n in its first four
// bytes, n & 0xFF in all others), then "Counter" = n. Starts after the
// counter found in the hive, so that a killed run can be resumed.
int Churn(const char* key)
{
  HKEY h = nullptr;
  if (LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
    return Fail(r);
  DWORD n = 0, size = 4;
  if (RegQueryValueExW(h, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size) == ERROR_SUCCESS)
    ++n;
  std::vector<BYTE> blob(1024 * 1024);
  for (bool first = true;; first = false, ++n) {
    HKEY step = nullptr;
    std::u16string name = u"Step" + W(std::to_string(n).c_str());
    if (LONG r = RegCreateKeyExW(h, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &step, nullptr))
      return Fail(r);
    RegCloseKey(step);
    std::memset(blob.data(), static_cast<int>(n & 0xFF), blob.size());
    std::memcpy(blob.data(), &n, 4);
    if (LONG r = RegSetValueExW(h, u"Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())))
      return Fail(r);
    if (LONG r = RegSetValueExW(h, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4))
      return Fail(r);
    if (first) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv)
{
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "set" && argc == 5)
    return Set(argv[2], argv[3], argv[4]);
  if (mode == "get" && argc == 4)
    return Get(argv[2], argv[3]);
  if (mode == "delete" && argc == 3) {
    LONG r = RegDeleteTreeW(HKEY_LOCAL_MACHINE, W(argv[2]).c_str());
    return r ? Fail(r) : 0;
  }
  if (mode == "dump" && argc == 3)
    return Dump(argv[2]);
  if (mode == "fill" && argc == 5)
    return Fill(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "churn" && argc == 3)
    return Churn(argv[2]);
  if (mode == "where" && argc == 2) {
    std::printf("%s\n", win::RegistryHive().c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: see the head of registry_child.cpp\n");
  return 2;
}
