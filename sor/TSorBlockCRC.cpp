/*
 * Reads and writes the checksum block, taking the stream's CRC as it stands when the block is
 * written.
 */
#include "sor/TSorBlockCRC.h"

void TSorBlockCRC::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  stream.ReadU16(Value);
}

void TSorBlockCRC::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  // A counting pass must not change Value or the flags.
  if (stream.GetKind() != SorFileCounting) {
    const uint16_t fresh = stream.GetCRC();
    // A value read earlier stays while the CRC still equals UnchangedCrc.
    if (!KeepReadValue || fresh != UnchangedCrc) {
      // KeepDifference keeps a mismatch: if Value equals a fresh 0x1234, it becomes 0xEDCB.
      if (!KeepDifference)
        Value = fresh;
      else if (Value == fresh)
        Value = static_cast<uint16_t>(~fresh);
      KeepReadValue = false;
    }
  }
  stream.WriteU16(Value);
}

void TSorBlockCRC::Dump(FILE* out)
{
  DumpTitle(out, "CRC");
  std::fprintf(out, "BID = '%s'\n", BlockId.c_str());
  std::fprintf(out, "CRC = %hu = 0x%hX\n", Value, Value);
}

void TSorBlockCRC::Assign(const TSorBlockCRC* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  Value = source->Value;
  KeepReadValue = source->KeepReadValue;
  UnchangedCrc = source->UnchangedCrc;
  KeepDifference = source->KeepDifference;
}
