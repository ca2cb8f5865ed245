// The library as the desktop program reaches it: loaded by name, its
// entries bound with GetProcAddress.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win/error.h"
#include "win/module.h"

namespace sorconv_test {

using ConvertFunction = int (*)(const char* sor, int sorLength, char* out, int outSize);

class SorConvModule {
public:
  SorConvModule()
  {
    // The built module's folder stands in for the program's lib folder.
    setenv("WIN_DLL_PATH", SORCONV_MODULE_DIR, 1);
    module_ = LoadLibraryA("sorconv.dll");
  }
  ~SorConvModule()
  {
    if (module_ != nullptr)
      FreeLibrary(module_);
  }
  SorConvModule(const SorConvModule&) = delete;
  SorConvModule& operator=(const SorConvModule&) = delete;

  HMODULE Handle() const { return module_; }
  ConvertFunction Get(const char* name) const
  {
    return reinterpret_cast<ConvertFunction>(GetProcAddress(module_, name));
  }

private:
  HMODULE module_ = nullptr;
};

// The two-call protocol of the desktop program; the text, or "<fail n>"
// with the failing result.
inline std::string ConvertTwice(ConvertFunction convert, const std::vector<char>& sor)
{
  const int size = convert(sor.data(), static_cast<int>(sor.size()), nullptr, 0);
  if (size < 0)
    return "<fail " + std::to_string(size) + ">";
  std::string text(static_cast<size_t>(size), '\0');
  const int written = convert(sor.data(), static_cast<int>(sor.size()), text.data(), size);
  if (written != size)
    return "<fail " + std::to_string(written) + ">";
  return text;
}

}  // namespace sorconv_test
