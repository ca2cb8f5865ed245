/*
 * Holds the event records of one block and moves them as a count followed by that many records.
 * The block's revision is handed to each record before it is read or written, because the record's
 * layout depends on it. TNE follows the length of Events in every method that changes the list.
 */
#include "sor/TSorBlockZRVEvents.h"

void TSorBlockZRVEvents::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  stream.ReadU16(TNE);
  Events.Clear();
  for (int32_t i = 0; i < TNE; ++i) {
    auto* event = new TSorBlockZRVEvents1E();
    event->RevisionNo = RevisionNo;
    // A partly read record stays in the list and is counted in TNE.
    Events.Add(event);
    event->ReadBody(stream);
    // The count is only a claim: no records are made beyond the data.
    if (stream.GetStatus() != SorStatusOk)
      break;
  }
  TNE = static_cast<uint16_t>(Events.Count());
}

void TSorBlockZRVEvents::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  TNE = static_cast<uint16_t>(Events.Count());
  stream.WriteU16(TNE);
  for (int32_t i = 0; i < Events.Count(); ++i) {
    TSorBlockZRVEvents1E* event = Events.At(i);
    // Numbers follow list order from 1, whatever EN held before.
    event->EN = static_cast<uint16_t>(i + 1);
    event->RevisionNo = RevisionNo;
    event->WriteBody(stream);
  }
}

void TSorBlockZRVEvents::Dump(FILE* out)
{
  DumpTitle(out, "ZRVEvents");
  std::fprintf(out, "BID  = '%s'\n", BlockId.c_str());
  std::fprintf(out, "TNE  = %hd\n", static_cast<int16_t>(TNE));
  std::fprintf(out, "%s", SorDumpRecordRule);
  for (int32_t i = 0; i < Events.Count(); ++i) {
    std::fprintf(out, "// event #%d \n", i + 1);
    Events.At(i)->Dump(out);
  }
}

void TSorBlockZRVEvents::Assign(const TSorBlockZRVEvents* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  Events.Clear();
  for (int32_t i = 0; i < source->Events.Count(); ++i) {
    auto* event = new TSorBlockZRVEvents1E();
    // Each record is copied into a new one, so the lists share none.
    event->Assign(source->Events.At(i));
    Events.Add(event);
  }
  TNE = static_cast<uint16_t>(Events.Count());
}

void TSorBlockZRVEvents::Add(TSorBlockZRVEvents1E* event)
{
  Events.Add(event);
  TNE = static_cast<uint16_t>(Events.Count());
}
