// One trace as a comma-separated file, made by the table-export library
// (loaded by path for each conversion) from the trace's file bytes.
#pragma once

#include "win/module.h"

class TSorData;

class TSor2CsvConverter {
public:
  // Throws the int 1 when the library cannot be loaded, 2 when it lacks
  // its conversion entry (the library is freed first).
  explicit TSor2CsvConverter(const char16_t* libraryPath);
  TSor2CsvConverter(const TSor2CsvConverter&) = delete;
  TSor2CsvConverter& operator=(const TSor2CsvConverter&) = delete;
  ~TSor2CsvConverter();

  // True when the file holds exactly the whole text the library made; an
  // earlier file stays as it was when the new one cannot be written whole.
  bool Convert(TSorData* trace, const char16_t* csvPath);

private:
  using ConvertFunction = int (*)(const char* sor, int sorLength, char* out, int outSize);

  HMODULE module_ = nullptr;
  ConvertFunction convert_ = nullptr;
};
