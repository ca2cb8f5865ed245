/*
 * Turns a trace into CSV text through a library loaded at run time. The constructor binds the one
 * entry that Convert calls, so an object that exists has a usable function, and the destructor
 * releases the library.
 */
#include "TSor2CsvConverter.h"

#include <vector>

#include "SerializeTrace.h"
#include "utility/HostFile.h"

TSor2CsvConverter::TSor2CsvConverter(const char16_t* libraryPath)
{
  module_ = LoadLibraryW(libraryPath);
  if (module_ == nullptr)
    throw 1;
  convert_ = reinterpret_cast<ConvertFunction>(GetProcAddress(module_, "_ConvertSorDataToCsvFull"));
  if (convert_ == nullptr) {
    // A destructor does not run for an object whose constructor throws, so the library has to be
    // released here.
    FreeLibrary(module_);
    module_ = nullptr;
    throw 2;
  }
}

TSor2CsvConverter::~TSor2CsvConverter()
{
  if (module_ != nullptr)
    FreeLibrary(module_);
}

bool TSor2CsvConverter::Convert(TSorData* trace, const char16_t* csvPath)
{
  const std::vector<uint8_t> sor = SerializeTrace(trace);
  if (sor.empty())
    return false;
  const auto* bytes = reinterpret_cast<const char*>(sor.data());
  const int length = static_cast<int>(sor.size());
  // With no buffer the library only answers the size it needs. If it says 1200, the second call
  // must also return 1200; 1199 ends without touching the file.
  const int size = convert_(bytes, length, nullptr, 0);
  if (size <= 0)
    return false;
  std::vector<char> text(static_cast<size_t>(size), 0);
  // Every byte the first call announced, or nothing is written.
  if (convert_(bytes, length, text.data(), size) != size)
    return false;
  return devutil::WriteFileReplacing(csvPath, text.data(), text.size());
}
