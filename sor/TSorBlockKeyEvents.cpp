/*
 * Handles a block that holds a counted list of event records followed by six closing fields.
 * ReadBody creates the records and hands each one the block's revision, and WriteBody does so
 * again before writing. TNKE is kept apart from the list: reading and Assign refresh it, but
 * Renumber does not, and WriteBody relies on it.
 */
#include "sor/TSorBlockKeyEvents.h"

void TSorBlockKeyEvents::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  stream.ReadI16(TNKE);
  Events.Clear();
  // The old events are already gone at this point, so a caller that catches the int is left with
  // an empty list and a negative TNKE.
  if (TNKE < 0)
    throw 0;
  for (int32_t i = 0; i < TNKE; ++i) {
    auto* event = new TSorBlockKeyEvents1E();
    // Set before the record reads itself, because a record's own data holds no revision.
    event->RevisionNo = RevisionNo;
    Events.Add(event);
    event->ReadBody(stream);
    // The count is only a claim: no events are made beyond the data.
    if (stream.GetStatus() != SorStatusOk)
      break;
  }
  TNKE = static_cast<int16_t>(Events.Count());
  stream.ReadI32(EEL);
  stream.ReadI32(ELMP1);
  stream.ReadI32(ELMP2);
  stream.ReadU16(ORL);
  stream.ReadI32(RLMP1);
  stream.ReadI32(RLMP2);
}

void TSorBlockKeyEvents::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  // The count written must match the records behind it.
  const int16_t count = Events.Count() > 0 ? TNKE : int16_t(0);
  // TNKE decides how many records follow, so it must not exceed the list's length; an empty list
  // is written as 0 whatever TNKE says.
  stream.WriteI16(count);
  for (int32_t i = 0; i < count; ++i) {
    TSorBlockKeyEvents1E* event = Events.At(i);
    event->RevisionNo = RevisionNo;
    event->WriteBody(stream);
  }
  stream.WriteI32(EEL);
  stream.WriteI32(ELMP1);
  stream.WriteI32(ELMP2);
  stream.WriteU16(ORL);
  stream.WriteI32(RLMP1);
  stream.WriteI32(RLMP2);
}

void TSorBlockKeyEvents::Dump(FILE* out)
{
  DumpTitle(out, "KeyEvents");
  std::fprintf(out, "BID   = '%s'\n", BlockId.c_str());
  std::fprintf(out, "TNKE  = %hd\n", TNKE);
  std::fprintf(out, "%s", SorDumpRecordRule);
  for (int32_t i = 0; i < Events.Count(); ++i) {
    std::fprintf(out, "// event #%d \n", i + 1);
    Events.At(i)->Dump(out);
  }
  std::fprintf(out, "EEL   = %ld\n", static_cast<long>(EEL));
  std::fprintf(out, "ELMP1 = %ld\n", static_cast<long>(ELMP1));
  std::fprintf(out, "ELMP2 = %ld\n", static_cast<long>(ELMP2));
  std::fprintf(out, "ORL   = %hu\n", ORL);
  std::fprintf(out, "RLMP1 = %ld\n", static_cast<long>(RLMP1));
  std::fprintf(out, "RLMP2 = %ld\n", static_cast<long>(RLMP2));
}

void TSorBlockKeyEvents::Assign(const TSorBlockKeyEvents* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  Events.Clear();
  for (int32_t i = 0; i < source->Events.Count(); ++i) {
    auto* event = new TSorBlockKeyEvents1E();
    Events.Add(event);
    event->Assign(source->Events.At(i));
  }
  TNKE = static_cast<int16_t>(Events.Count());
  EEL = source->EEL;
  ELMP1 = source->ELMP1;
  ELMP2 = source->ELMP2;
  ORL = source->ORL;
  RLMP1 = source->RLMP1;
  RLMP2 = source->RLMP2;
}

// EN becomes the position counted from 1, the same number Dump prints in its event headings.
// Nothing here calls this after the list changes.
void TSorBlockKeyEvents::Renumber()
{
  for (int32_t i = 0; i < Events.Count(); ++i)
    Events.At(i)->EN = static_cast<int16_t>(i + 1);
}
