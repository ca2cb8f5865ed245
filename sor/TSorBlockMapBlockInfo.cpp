/*
 * Holds one entry of a TSorBlockMap: the id, revision and size of a block. ReadBody and WriteBody
 * share one field order, and TSorBlockMap::GetSize counts the same bytes as Length() + 1 + 2 + 4,
 * so a 9-character id takes 16.
 */
#include "sor/TSorBlockMapBlockInfo.h"

TSorBlockMapBlockInfo::TSorBlockMapBlockInfo(const TString& blockId, uint16_t revision, int32_t size) : Size(size)
{
  BlockId = blockId;
  RevisionNo = revision;
}

void TSorBlockMapBlockInfo::ReadBody(TSorFile& stream)
{
  stream.ReadString(BlockId);
  stream.ReadU16(RevisionNo);
  stream.ReadI32(Size);
}

void TSorBlockMapBlockInfo::WriteBody(TSorFile& stream)
{
  stream.WriteString(BlockId);
  stream.WriteU16(RevisionNo);
  stream.WriteI32(Size);
}

void TSorBlockMapBlockInfo::Dump(FILE* out)
{
  std::fprintf(out, "ID='%s'\t RevisionNo = %05hu Size = %ld\n", BlockId.c_str(), RevisionNo, static_cast<long>(Size));
}

void TSorBlockMapBlockInfo::Assign(const TSorBlockMapBlockInfo* source)
{
  if (source == nullptr || source == this)
    return;
  BlockId = source->BlockId;
  RevisionNo = source->RevisionNo;
  Size = source->Size;
}
