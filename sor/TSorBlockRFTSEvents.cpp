/*
 * Handles a block with names, flags, a list of event records, a deviation part and a result, where
 * the revision decides how much is read. TNRFTSE mirrors the length of Events and is refreshed by
 * the methods here that change the list, and again on writing. Copies are deep: each block gets
 * its own event objects.
 */
#include "sor/TSorBlockRFTSEvents.h"

#include "sor/SorNullPointer.h"

namespace {
// Each revision adds to the one before: 203, for example, reads the events and Deviation but not
// MonitorResult.
constexpr uint16_t FirstRevisionWithBody = 201;
constexpr uint16_t FirstRevisionWithDeviation = 202;
constexpr uint16_t FirstRevisionWithResult = 204;
}  // namespace

// BlockId goes through the base constructor because the assignment below does not copy it.
TSorBlockRFTSEvents::TSorBlockRFTSEvents(const TSorBlockRFTSEvents& other)
    : TSorBlock(other.BlockId.c_str(), other.RevisionNo)
{
  *this = other;
}

TSorBlockRFTSEvents& TSorBlockRFTSEvents::operator=(const TSorBlockRFTSEvents& other)
{
  if (&other == this)
    return *this;
  BaseSorName = other.BaseSorName;
  LevelName = other.LevelName;
  MonitorVersion = other.MonitorVersion;
  Flags = other.Flags;
  Events.Clear();
  for (int32_t i = 0; i < other.Events.Count(); ++i)
    Events.Add(new TSorBlockRFTSEvents1E(*other.Events.At(i)));
  TNRFTSE = static_cast<uint16_t>(Events.Count());
  RevisionNo = other.RevisionNo;
  Deviation = other.Deviation;
  MonitorResult = other.MonitorResult;
  return *this;
}

// Unlike the assignment operator it takes a pointer, and null throws. The source is first copied
// in full to a temporary, so an exception while that copy is built leaves this block unchanged.
void TSorBlockRFTSEvents::Assign(const TSorBlockRFTSEvents* source)
{
  if (source == nullptr)
    throw SorNullPointerException();
  if (source == this)
    return;
  const TSorBlockRFTSEvents copy(*source);
  *this = copy;
}

void TSorBlockRFTSEvents::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  // Below 201 nothing but the header is read, and the names, flags and events keep their former
  // values.
  if (RevisionNo >= FirstRevisionWithBody) {
    stream.ReadString(BaseSorName);
    stream.ReadString(LevelName);
    stream.ReadString(MonitorVersion);
    stream.ReadU16(Flags);
    stream.ReadU16(TNRFTSE);
    Events.Clear();
    for (int32_t i = 0; i < TNRFTSE; ++i) {
      auto* event = new TSorBlockRFTSEvents1E();
      Events.Add(event);
      event->ReadBody(stream);
      if (stream.GetStatus() != SorStatusOk)
        break;
    }
    // If the data ends early, the cut-off event is kept and the count shrinks to the events made.
    TNRFTSE = static_cast<uint16_t>(Events.Count());
  }
  if (RevisionNo >= FirstRevisionWithDeviation)
    Deviation.ReadBody(stream);
  if (RevisionNo >= FirstRevisionWithResult)
    stream.ReadI32(MonitorResult);
}

void TSorBlockRFTSEvents::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  stream.WriteString(BaseSorName);
  stream.WriteString(LevelName);
  stream.WriteString(MonitorVersion);
  stream.WriteU16(Flags);
  // Recounted here, so the stored number always comes from the same list whose events follow it,
  // up to the 16-bit limit.
  TNRFTSE = static_cast<uint16_t>(Events.Count());
  stream.WriteU16(TNRFTSE);
  for (int32_t i = 0; i < Events.Count(); ++i)
    Events.At(i)->WriteBody(stream);
  if (RevisionNo >= FirstRevisionWithDeviation)
    Deviation.WriteBody(stream);
  if (RevisionNo >= FirstRevisionWithResult)
    stream.WriteI32(MonitorResult);
}

void TSorBlockRFTSEvents::Dump(FILE* out)
{
  std::fprintf(out, "%s// TSorBlockRFTSEvents \n", SorDumpBlockRule);
  std::fprintf(out, "BID='%s'\n", BlockId.c_str());
  std::fprintf(out, "BaseSorName=%s\t", BaseSorName.c_str());
  std::fprintf(out, "LevelName=%s\t", LevelName.c_str());
  std::fprintf(out, "MonitorVersion=%s\t", MonitorVersion.c_str());
  std::fprintf(out, "Flags=%x\t", static_cast<unsigned>(Flags));
  std::fprintf(out, "TNRFTSE=%hu\t", TNRFTSE);
  std::fprintf(out, "\n");
  for (int32_t i = 0; i < Events.Count(); ++i)
    Events.At(i)->Dump(out);
  Deviation.Dump(out);
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "MonitorResult=%ld\t", static_cast<long>(MonitorResult));
  std::fprintf(out, "\n");
}

// The event must not be added elsewhere as well: the list takes the pointer itself, not a copy.
TSorBlockRFTSEvents1E* TSorBlockRFTSEvents::InsertEventAt(TSorBlockRFTSEvents1E* event, int32_t i)
{
  TSorBlockRFTSEvents1E* result = Events.Insert(i, event);
  TNRFTSE = static_cast<uint16_t>(Events.Count());
  return result;
}

// Puts a default event at position i, but a block for which IsEmpty holds is left alone and gains
// no event. DeleteEvent and ClearEvents have the same guard, whereas Add and InsertEventAt work on
// an empty block too.
void TSorBlockRFTSEvents::InsertEvent(int32_t i)
{
  if (IsEmpty())
    return;
  InsertEventAt(new TSorBlockRFTSEvents1E(), i);
}

void TSorBlockRFTSEvents::DeleteEvent(int32_t i)
{
  if (IsEmpty())
    return;
  Events.Delete(i);
  TNRFTSE = static_cast<uint16_t>(Events.Count());
}

void TSorBlockRFTSEvents::ClearEvents()
{
  if (IsEmpty())
    return;
  Events.Clear();
  TNRFTSE = 0;
}

void TSorBlockRFTSEvents::Add(TSorBlockRFTSEvents1E* event)
{
  Events.Add(event);
  TNRFTSE = static_cast<uint16_t>(Events.Count());
}
