/*
 * Reads, writes, prints and copies a level record: a flag, a name, general thresholds, a counted
 * list of event threshold sets and, from revision 203 on, an extra threshold. The list is the
 * authority on the count, and TNTS is refreshed from it after each change. RevisionNo must be set
 * before ReadBody or WriteBody, as it decides whether the extra threshold is in the stream.
 */
#include "sor/TRFTSLevel.h"

namespace {
constexpr uint16_t FirstRevisionWithExtra = 203;
}

TRFTSLevel::TRFTSLevel(const TRFTSLevel& other)
    : TSorBlock(),
      Enabled(other.Enabled),
      LevelName(other.LevelName),
      Thresholds(other.Thresholds),
      ExtraThreshold(other.ExtraThreshold)
{
  RevisionNo = other.RevisionNo;
  // Each set is made anew, so the two lists share no pointers.
  for (int32_t i = 0; i < other.EventThresholds.Count(); ++i)
    EventThresholds.Add(new TThresholdsRFTSSet(*other.EventThresholds.At(i)));
  TNTS = static_cast<uint16_t>(EventThresholds.Count());
}

void TRFTSLevel::ReadBody(TSorFile& stream)
{
  EventThresholds.Clear();
  stream.ReadU16(Enabled);
  stream.ReadString(LevelName);
  Thresholds.ReadBody(stream);
  stream.ReadU16(TNTS);
  for (int32_t i = 0; i < TNTS; ++i) {
    auto* set = new TThresholdsRFTSSet();
    // Added before it is read, so the list already holds the set if reading stops halfway.
    EventThresholds.Add(set);
    set->ReadBody(stream);
    // The count is only a claim: no sets are made beyond the data.
    if (stream.GetStatus() != SorStatusOk)
      break;
  }
  // A claimed 500 sets with data ending in the third leaves TNTS at 3.
  TNTS = static_cast<uint16_t>(EventThresholds.Count());
  if (RevisionNo >= FirstRevisionWithExtra)
    ExtraThreshold.ReadBody(stream);
}

void TRFTSLevel::WriteBody(TSorFile& stream)
{
  stream.WriteU16(Enabled);
  stream.WriteString(LevelName);
  Thresholds.WriteBody(stream);
  TNTS = static_cast<uint16_t>(EventThresholds.Count());
  stream.WriteU16(TNTS);
  for (int32_t i = 0; i < EventThresholds.Count(); ++i)
    EventThresholds.At(i)->WriteBody(stream);
  if (RevisionNo >= FirstRevisionWithExtra)
    ExtraThreshold.WriteBody(stream);
}

void TRFTSLevel::Dump(FILE* out)
{
  std::fprintf(out, "%s// TRFTSLevel \n", SorDumpRecordRule);
  std::fprintf(out, "Enabled=%hu\t", Enabled);
  std::fprintf(out, "LevelName='%s'\n", LevelName.c_str());
  Thresholds.Dump(out);
  std::fprintf(out, "TNTS=%hu\t", TNTS);
  for (int32_t i = 0; i < EventThresholds.Count(); ++i)
    EventThresholds.At(i)->Dump(out);
  ExtraThreshold.Dump(out);
  std::fprintf(out, "%s", SorDumpRecordRule);
}

TThresholdsRFTSSet* TRFTSLevel::InsertEventThresholds(const TThresholdsRFTSSet& set, int32_t i)
{
  // The list gets its own copy; the caller's set is not kept.
  TThresholdsRFTSSet* result = EventThresholds.Insert(i, new TThresholdsRFTSSet(set));
  TNTS = static_cast<uint16_t>(EventThresholds.Count());
  return result;
}

void TRFTSLevel::DeleteEventThresholds(int32_t i)
{
  EventThresholds.Delete(i);
  TNTS = static_cast<uint16_t>(EventThresholds.Count());
}

void TRFTSLevel::ClearEventThresholds()
{
  EventThresholds.Clear();
  TNTS = 0;
}
