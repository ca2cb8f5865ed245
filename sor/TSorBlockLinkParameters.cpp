/*
 * Handles a block made of a counted list of landmarks and keeps their event references in step
 * with event edits. A landmark's REN counts events from 1, while the index i given to InsertEvent
 * and DeleteEvent counts from 0, so event i is REN i + 1. These methods change the references
 * alone; TNL and the list stay as they are.
 */
#include "sor/TSorBlockLinkParameters.h"

#include <new>

void TSorBlockLinkParameters::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  stream.ReadI16(TNL);
  Landmarks.Clear();
  // Has to come before the reserve below, where a negative count would turn into a huge size_t.
  if (TNL < 0)
    throw std::bad_alloc();
  ReadLandmarkNumbers.clear();
  ReadLandmarkNumbers.reserve(static_cast<size_t>(TNL));
  for (int32_t i = 0; i < TNL; ++i) {
    auto* landmark = new TSorBlockLinkParamLandmark();
    landmark->RevisionNo = RevisionNo;
    Landmarks.Add(landmark);
    landmark->ReadBody(stream);
    // Remembers each LMN as read, in list order, apart from later changes to the landmark.
    ReadLandmarkNumbers.push_back(landmark->LMN);
    // The count is only a claim: no landmarks are made beyond the data.
    if (stream.GetStatus() != SorStatusOk)
      break;
  }
  TNL = static_cast<int16_t>(Landmarks.Count());
}

void TSorBlockLinkParameters::WriteBody(TSorFile& stream)
{
  WriteIdentifier(stream);
  // TNL must not exceed the list's length, since the loop below indexes up to it.
  const int16_t count = Landmarks.Count() > 0 ? TNL : int16_t(0);
  stream.WriteI16(count);
  for (int32_t i = 0; i < count; ++i)
    Landmarks.At(i)->WriteBody(stream);
}

void TSorBlockLinkParameters::Dump(FILE* out)
{
  DumpTitle(out, "LinkParameters");
  std::fprintf(out, "BID = '%s'\n", BlockId.c_str());
  std::fprintf(out, "TNL = %hd\n", TNL);
  for (int32_t i = 0; i < Landmarks.Count(); ++i) {
    std::fprintf(out, "%s", SorDumpRecordRule);
    std::fprintf(out, "// Landmark #%d\n", i);
    Landmarks.At(i)->Dump(out);
  }
}

void TSorBlockLinkParameters::Assign(const TSorBlockLinkParameters* source)
{
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  Landmarks.Clear();
  for (int32_t i = 0; i < source->Landmarks.Count(); ++i) {
    auto* landmark = new TSorBlockLinkParamLandmark();
    Landmarks.Add(landmark);
    landmark->Assign(source->Landmarks.At(i));
  }
  TNL = static_cast<int16_t>(Landmarks.Count());
  ReadLandmarkNumbers = source->ReadLandmarkNumbers;
}

// Makes room for a new event: with i = 2, REN 3 becomes 4, while REN 2 stays.
void TSorBlockLinkParameters::InsertEvent(int32_t i)
{
  if (IsEmpty())
    return;
  for (int32_t k = 0; k < Landmarks.Count(); ++k) {
    TSorBlockLinkParamLandmark* landmark = Landmarks.At(k);
    if (landmark->REN >= i + 1)
      landmark->REN = static_cast<int16_t>(landmark->REN + 1);
  }
}

// With i = 2, REN 3 becomes 0, which leaves the landmark without an event, and REN 4 becomes 3.
void TSorBlockLinkParameters::DeleteEvent(int32_t i)
{
  if (IsEmpty())
    return;
  for (int32_t k = 0; k < Landmarks.Count(); ++k) {
    TSorBlockLinkParamLandmark* landmark = Landmarks.At(k);
    if (landmark->REN == i + 1)
      landmark->REN = 0;
    else if (landmark->REN > i + 1)
      landmark->REN = static_cast<int16_t>(landmark->REN - 1);
  }
}

void TSorBlockLinkParameters::ClearEvents()
{
  if (IsEmpty())
    return;
  for (int32_t k = 0; k < Landmarks.Count(); ++k) {
    TSorBlockLinkParamLandmark* landmark = Landmarks.At(k);
    // References of 0 or below are left untouched.
    if (landmark->REN > 0)
      landmark->REN = 0;
  }
}
