// Another process on the instrument's hive: rewrites one value of
// HKLM "Software\ZRV" with texts of two lengths until it is killed, so that
// readers meet values that change size under them.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  if (argc < 2)
    return 2;
  std::u16string name;
  for (const char* c = argv[1]; *c; ++c)
    name += static_cast<char16_t>(*c);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  const std::u16string texts[2] = {u"short", std::u16string(300, u'L')};
  for (unsigned i = 0;; ++i) {
    const std::u16string& text = texts[i % 2];
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(name.c_str()), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    if (i == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
