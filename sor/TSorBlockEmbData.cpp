/*
 * Reads, writes, dumps and copies a block that consists of a counted list of TEmbData1E items.
 * Items holds the content, and TNED is a 16-bit copy of its length, refreshed after a read, a
 * copy, Add and Delete. WriteBody does not use TNED but makes its own count.
 */
#include "sor/TSorBlockEmbData.h"

#include "sor/SorNullPointer.h"

void TSorBlockEmbData::ReadBody(TSorFile& stream)
{
  Items.Clear();
  TNED = 0;
  if (!ReadHeader(stream))
    return;
  uint16_t count = 0;
  stream.ReadU16(count);
  for (int32_t i = 0; i < count; ++i) {
    if (stream.GetStatus() != SorStatusOk)
      break;
    auto* item = new TEmbData1E();
    Items.Add(item);
    item->ReadBody(stream);
  }
  // Taken from the items really made, not from the stored count: if 5 are claimed and the data
  // ends inside the second, TNED becomes 2.
  TNED = static_cast<uint16_t>(Items.Count());
}

void TSorBlockEmbData::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  // Only items with WriteFlag set are counted, while the loop below calls every item, so the count
  // matches only if an unflagged item writes nothing.
  uint16_t written = 0;
  for (int32_t i = 0; i < Items.Count(); ++i)
    if (Items.At(i)->WriteFlag)
      ++written;
  stream.WriteU16(written);
  for (int32_t i = 0; i < Items.Count(); ++i)
    Items.At(i)->WriteBody(stream);
}

void TSorBlockEmbData::Dump(FILE* out)
{
  std::fprintf(out, "%s// TSorBlockEmbData \n", SorDumpBlockRule);
  std::fprintf(out, "BID='%s'\t", BlockId.c_str());
  std::fprintf(out, "TNED=%hu\t", TNED);
  std::fprintf(out, "\n");
  for (int32_t i = 0; i < Items.Count(); ++i)
    Items.At(i)->Dump(out);
  std::fprintf(out, "\n");
}

void TSorBlockEmbData::Assign(const TSorBlockEmbData* source, const TSorBlockDataPoints* copiedFrom,
                              TSorBlockDataPoints* copiedTo)
{
  if (source == this)
    return;
  Items.Clear();
  TNED = 0;
  // The list is already cleared here, so a null source throws and leaves the block empty.
  if (source == nullptr)
    throw SorNullPointerException();
  for (int32_t i = 0; i < source->Items.Count(); ++i) {
    auto* item = new TEmbData1E();
    Items.Add(item);
    item->Assign(source->Items.At(i), copiedFrom, copiedTo);
  }
  TNED = static_cast<uint16_t>(Items.Count());
  BlockId = source->BlockId;
  RevisionNo = source->RevisionNo;
}

TEmbData1E* TSorBlockEmbData::FindItem(const char* description) const
{
  for (int32_t i = 0; i < Items.Count(); ++i)
    if (Items.At(i)->IsDescribed(description))
      return Items.At(i);
  return nullptr;
}

void TSorBlockEmbData::Add(TEmbData1E* item)
{
  Items.Add(item);
  TNED = static_cast<uint16_t>(Items.Count());
}

void TSorBlockEmbData::Delete(int32_t i)
{
  Items.Delete(i);
  TNED = static_cast<uint16_t>(Items.Count());
}
