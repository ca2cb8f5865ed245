/*
 * Guards a stream's CRC, position and status: they are saved on construction and put back on
 * destruction unless Keep was called.
 */
#include "sor/TSorFileStateBackup.h"

TSorFileStateBackup::TSorFileStateBackup(TSorFile& stream) : stream_(stream) { Save(); }

TSorFileStateBackup::~TSorFileStateBackup()
{
  if (!keep_)
    Restore();
}

void TSorFileStateBackup::Save()
{
  crc_ = stream_.GetCRC();
  position_ = stream_.Tell();
  status_ = stream_.GetStatus();
}

void TSorFileStateBackup::Restore()
{
  stream_.SetCRC(crc_);
  stream_.Seek(position_);
  // Set last, so that it overrides any status the seek leaves.
  stream_.SetStatus(status_);
}

void TSorFileStateBackup::Keep() { keep_ = true; }
