#include "sor/TSorData.h"

#include "sor/SorLog.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Revisions the writer gives the maker blocks, whatever they were read with.
constexpr uint16_t ZRVEventsRevision = 201;

// Authenticity is judged by the fingerprint from this maker revision on.
constexpr uint16_t FirstFingerprintRevision = 215;

struct PlannedBlock {
  TSorBlock* block;
  uint16_t revision;
};

}  // namespace

TSorData::TSorData() { CreateBlocks(); }

TSorData::~TSorData() { DeleteBlocks(); }

void TSorData::CreateBlocks()
{
  Map = std::make_unique<TSorBlockMap>();
  GeneralParameters = std::make_unique<TSorBlockGeneralParameters>();
  SupplierParameters = std::make_unique<TSorBlockSupplierParameters>();
  FixedParameters = std::make_unique<TSorBlockFixedParameters>();
  KeyEvents = std::make_unique<TSorBlockKeyEvents>();
  LinkParameters = std::make_unique<TSorBlockLinkParameters>();
  DataPoints = std::make_unique<TSorBlockDataPoints>();
  Checksum = std::make_unique<TSorBlockCRC>();
  AltDataPoints.reset();
  RFTSParameters = std::make_unique<TSorBlockRFTSParameters>();
  RFTSEvents = std::make_unique<TSorBlockRFTSEvents>();
  EmbData = std::make_unique<TSorBlockEmbData>();
  ZRVEvents = std::make_unique<TSorBlockZRVEvents>();
  ZRVParameters = std::make_unique<TSorBlockZRVParameters>();
  UnknownBlocks.Clear();
  Revision = 200;
  WriteUnknownBlocks = 1;
  WriteMakerBlocks = 1;
  NotAuthentic = 1;
  Analysed = 0;
  AveragingOverride = 0;
  LowestLevel = -1.0;
  HighestLevel = 0;
}

void TSorData::DeleteBlocks()
{
  // First, so that linear points still waiting on the data points are
  // dropped rather than built.
  EmbData.reset();
  Map.reset();
  GeneralParameters.reset();
  SupplierParameters.reset();
  FixedParameters.reset();
  KeyEvents.reset();
  LinkParameters.reset();
  DataPoints.reset();
  Checksum.reset();
  AltDataPoints.reset();
  RFTSParameters.reset();
  RFTSEvents.reset();
  ZRVEvents.reset();
  ZRVParameters.reset();
  UnknownBlocks.Clear();
  PositionsFromOrigin = false;
  Adjusted = ReadAdjustments();
  ReadChecksum = SorChecksumCheck();
}

void TSorData::Read(TSorFile& stream) { ReadBlocks(stream, false); }

void TSorData::ReadBrief(TSorFile& stream) { ReadBlocks(stream, true); }

void TSorData::ReadBlocks(TSorFile& stream, bool brief)
{
  DeleteBlocks();
  CreateBlocks();

  const int64_t start = stream.Tell();
  Map->Read(stream, SorMaxFileBlockRevision);
  if (stream.GetStatus() != SorStatusOk)
    return;

  // The blocks this program parses, by their identifiers.
  struct KnownBlock {
    const char* id;
    TSorBlock* block;
  };
  const KnownBlock known[] = {
      {"GenParams", GeneralParameters.get()},
      {"SupParams", SupplierParameters.get()},
      {"FxdParams", FixedParameters.get()},
      {"KeyEvents", KeyEvents.get()},
      {"LnkParams", LinkParameters.get()},
      {"DataPts", DataPoints.get()},
      {"RFTSParams", RFTSParameters.get()},
      {"RFTSEvents", RFTSEvents.get()},
      {"EmbData", EmbData.get()},
      {"ZRVEvents", ZRVEvents.get()},
      {"ZRVParams", ZRVParameters.get()},
      {"Cksum", Checksum.get()},
  };

  // Each block is read from where the Map places it, however much its
  // reader consumed.
  int64_t offset = start + Map->MapSize;
  bool makerParametersRead = false;
  for (int32_t i = 0; i < Map->Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = Map->Entries.At(i);
    if (entry->Size < 1)
      continue;
    if (stream.GetStatus() == SorStatusEndOfData)
      break;
    if (stream.GetStatus() != SorStatusOk)
      return;
    stream.Seek(offset);
    if (stream.GetStatus() != SorStatusOk)
      return;  // the Map points outside the data
    offset += entry->Size;

    const TString& id = entry->BlockId;
    const uint16_t revision = entry->RevisionNo;
    TSorBlock* block = nullptr;
    for (const KnownBlock& candidate : known)
      if (id.Equals(candidate.id)) {
        block = candidate.block;
        break;
      }
    if (block == nullptr) {
      if (brief)
        continue;
      auto* special = new TSorBlockSpecial(id, revision, entry->Size);
      UnknownBlocks.Add(special);
      special->Read(stream, revision);
      continue;
    }
    // The brief reader leaves the blocks a preview does not show untouched.
    const bool mainBlock = block != RFTSParameters.get() && block != RFTSEvents.get() && block != EmbData.get() &&
                           block != ZRVEvents.get() && block != Checksum.get();
    if (brief && !mainBlock)
      continue;
    block->Read(stream, revision);
    if (block == ZRVParameters.get()) {
      makerParametersRead = revision / 100 <= ZRVParameters->GetMaxRevision() / 100;
      const bool authentic = revision < FirstFingerprintRevision ? IsAuthenticLegacy() : FingerprintMatches();
      NotAuthentic = authentic ? 0 : 1;
    }
  }
  // Only this program writes the maker parameters; without them the file
  // is another maker's and counts its positions from the user-offset origin.
  PositionsFromOrigin = !makerParametersRead || ZRVParameters->CountsPositionsFromOrigin();
  FinishRead();
  // A trace nested in another one is covered by the enclosing file's
  // checksum; its own holds the enclosing stream's running CRC.
  if (start == 0 && !brief)
    CheckReadChecksum(stream, start);
}

void TSorData::CheckReadChecksum(TSorFile& stream, int64_t mapStart)
{
  ReadChecksum = CheckStreamChecksum(stream, mapStart, *Map);
  const SorChecksumVerdict verdict = ReadChecksum.Verdict();
  if (verdict == SorChecksumVerdict::Absent || verdict == SorChecksumVerdict::Matches)
    return;
  if (verdict == SorChecksumVerdict::Differs)
    SorLogWarning('D', "Cksum", ReadChecksum.Warning().c_str());
  // A value this writer would not make (damage, or another maker's start
  // value) stays as long as the trace is written as it was read.
  const uint16_t rewritten = CrcOfWrite();
  // Another maker's value fits only that maker's bytes: when this writer
  // lays the trace out otherwise, the value would call a sound file damaged.
  if (verdict == SorChecksumVerdict::MatchesFromZero && rewritten != ReadChecksum.computed)
    return;
  Checksum->KeepReadValue = true;
  Checksum->UnchangedCrc = rewritten;
}

uint16_t TSorData::CrcOfWrite() const
{
  // A copy, since writing renews the Map and the revisions the reader
  // leaves for showing the file as it is.
  TSorData copy;
  copy.Assign(this);
  copy.WriteUnknownBlocks = WriteUnknownBlocks;
  copy.WriteMakerBlocks = WriteMakerBlocks;
  copy.Checksum->KeepReadValue = false;
  TSorFile stream("m");
  copy.Write(stream);
  return copy.Checksum->Value;
}

void TSorData::FinishRead()
{
  Revision = Map->RevisionNo;
  const int32_t points = DataPoints->GetPointsCount();
  if (FixedParameters->TPW == 1 && !FixedParameters->NPPW.empty() && FixedParameters->NPPW[0] == 0) {
    FixedParameters->NPPW[0] = points;
    Adjusted.PointCountFilled = true;
  }
  const int32_t kind = ZRVParameters->GetTraceKind();
  if (kind == SorTraceTemperature && DataPoints->FirstGroup() != nullptr && DataPoints->FirstGroup()->SF == 100) {
    DataPoints->FirstGroup()->SF = 10000;
    Adjusted.TemperatureScaleRaised = true;
  }
  if (FixedParameters->NFSF == 100 && ZRVParameters->ATP0 != 0) {
    FixedParameters->NFSF = 10000;
    Adjusted.NoiseFloorScaleRaised = true;
  }
  DataPoints->SetTraceKind(kind);
  // Without a level scale, the range and the scale come from the lowest
  // level, found from the samples just converted.
  const bool unscaled = ZRVParameters->MAX == 0;
  const float lowest = unscaled ? DataPoints->GetMinLevelOfSamples() : 0.0f;
  SetLevelRange(lowest);
  Adjusted.UserOffset = GeneralParameters->UO;
  Adjusted.PositionShift = MovePositionsOntoTimeAxis();
  if (unscaled && kind != SorTraceTemperature) {
    Adjusted.LevelScaleFilled = true;
    Adjusted.StoredScale = ZRVParameters->Scale;
    ZRVParameters->SetMaxLevel(lowest);
  }
  DeferLinearPoints();
}

void TSorData::UndoReadAdjustments()
{
  GeneralParameters->UO = Adjusted.UserOffset;
  ShiftPositions(static_cast<int32_t>(0u - static_cast<uint32_t>(Adjusted.PositionShift)));
  if (Adjusted.PointCountFilled && !FixedParameters->NPPW.empty())
    FixedParameters->NPPW[0] = 0;
  if (Adjusted.TemperatureScaleRaised && DataPoints->FirstGroup() != nullptr)
    DataPoints->FirstGroup()->SF = 100;
  if (Adjusted.NoiseFloorScaleRaised)
    FixedParameters->NFSF = 100;
  if (Adjusted.LevelScaleFilled) {
    ZRVParameters->MAX = 0;
    ZRVParameters->Scale = Adjusted.StoredScale;
  }
  Adjusted = ReadAdjustments();
  Adjusted.UserOffset = GeneralParameters->UO;
}

void TSorData::Write(TSorFile& stream)
{
  // A group the reader would refuse is not written: nothing of the file is.
  if (const TSorBlockDataPoints* written = WrittenDataPoints(); written != nullptr)
    for (int32_t g = 0; g < written->Groups.Count(); ++g)
      if (const int32_t count = written->Groups.At(g)->Count(); count > SorMaxGroupPoints) {
        stream.Fail(SorStatusWriteError, SorTooManyPointsText(count));
        return;
      }
  // Standard blocks take the file revision, the maker blocks their fixed
  // ones, unknown blocks keep what they were read with.
  std::vector<PlannedBlock> plan;
  plan.push_back({GeneralParameters.get(), Revision});
  plan.push_back({SupplierParameters.get(), Revision});
  plan.push_back({FixedParameters.get(), Revision});
  plan.push_back({KeyEvents.get(), Revision});
  if (!LinkParameters->IsEmpty())
    plan.push_back({LinkParameters.get(), Revision});
  TSorBlockDataPoints* points = WrittenDataPoints();
  const uint16_t pointsRevision = AltDataPoints ? AltDataPoints->RevisionNo : Revision;
  if (points->FirstGroup() != nullptr && !points->FirstGroup()->IsEmpty())
    plan.push_back({points, pointsRevision});
  if (WriteUnknownBlocks)
    for (int32_t i = 0; i < UnknownBlocks.Count(); ++i)
      if (TSorBlockSpecial* block = UnknownBlocks.At(i); !block->IsEmpty())
        plan.push_back({block, block->RevisionNo});
  if (WriteMakerBlocks) {
    const PlannedBlock makers[] = {
        {ZRVEvents.get(), ZRVEventsRevision},
        {ZRVParameters.get(), TSorBlockZRVParameters::WriteRevision},
        {RFTSParameters.get(), TSorBlockRFTSParameters::WriteRevision},
        {RFTSEvents.get(), TSorBlockRFTSEvents::WriteRevision},
        {EmbData.get(), TSorBlockEmbData::WriteRevision},
    };
    for (const PlannedBlock& maker : makers)
      if (!maker.block->IsEmpty())
        plan.push_back(maker);
  }
  plan.push_back({Checksum.get(), Revision});

  // The fingerprint of an authentic trace always describes the points
  // written with it.
  if (NotAuthentic == 0 && WriteMakerBlocks)
    RefreshFingerprint();

  // The file counts the positions from the user-offset origin, as every
  // reader of the format does; readers of this program's files tell them
  // from its earlier ones by the mark.
  const int32_t uo = GeneralParameters->UO;
  ZRVParameters->SetPositionsFromOriginFlag(uo > 0);
  struct PositionsFromOriginWhileWriting {
    TSorData& trace;
    int32_t shift;
    ~PositionsFromOriginWhileWriting() { trace.ShiftPositions(shift); }
  } restore{*this, uo > 0 ? uo : 0};
  ShiftPositions(-restore.shift);

  auto map = std::make_unique<TSorBlockMap>();
  map->RevisionNo = Revision;
  int64_t total = 0;
  for (PlannedBlock& planned : plan) {
    planned.block->RevisionNo = planned.revision;
    const int32_t size = planned.block->GetSize();
    map->AddEntry(planned.block->BlockId, planned.revision, size);
    total += size;
  }
  map->NB = static_cast<int16_t>(map->Entries.Count() + 1);
  map->MapSize = map->GetSize();
  Map = std::move(map);

  const int64_t at = stream.Tell();
  stream.Reserve(at + Map->MapSize + total);
  Map->Write(stream, Revision);
  for (const PlannedBlock& planned : plan)
    planned.block->Write(stream, planned.revision);
}

void TSorData::Dump(FILE* out)
{
  auto dump = [out](TSorBlock* block) {
    block->Dump(out);
    std::fflush(out);
  };
  for (TSorBlock* block : std::initializer_list<TSorBlock*>{
           Map.get(), GeneralParameters.get(), SupplierParameters.get(), FixedParameters.get(), KeyEvents.get(),
           LinkParameters.get(), RFTSParameters.get(), RFTSEvents.get(), EmbData.get(), ZRVEvents.get(),
           ZRVParameters.get(), DataPoints.get()})
    dump(block);
  for (int32_t i = 0; i < UnknownBlocks.Count(); ++i)
    UnknownBlocks.At(i)->Dump(out);
  dump(Checksum.get());
}
