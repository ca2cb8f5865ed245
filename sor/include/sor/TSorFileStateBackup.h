// Saves a stream's CRC, position and status and puts them back when it goes
// out of scope, unless Keep was called.
#pragma once

#include <cstdint>

#include "sor/TSorFile.h"

class TSorFileStateBackup {
public:
  explicit TSorFileStateBackup(TSorFile& stream);
  virtual ~TSorFileStateBackup();

  TSorFileStateBackup(const TSorFileStateBackup&) = delete;
  TSorFileStateBackup& operator=(const TSorFileStateBackup&) = delete;

  virtual void Save();
  virtual void Restore();
  virtual void Keep();

private:
  TSorFile& stream_;
  uint16_t crc_ = 0;
  int64_t position_ = 0;
  int32_t status_ = 0;
  bool keep_ = false;
};
