#include "sor/TSorData.h"

#include <cstring>
#include <utility>
#include <vector>

#include "sor/SorBlockFactory.h"

namespace {

// The maker blocks: identifier, the model's slot, and the revision the
// writer gives a parsed block.
struct MakerBlock {
  const char* id;
  std::unique_ptr<TSorBlock> TSorData::*slot;
  uint16_t writeRevision;
};

// In the order the writer stores them.
constexpr MakerBlock MakerBlocks[] = {
  {"ZRVEvents", &TSorData::ZRVEvents, 201},
  {"ZRVParams", &TSorData::ZRVParameters, 224},
  {"RFTSParams", &TSorData::RFTSParameters, 203},
  {"RFTSEvents", &TSorData::RFTSEvents, 204},
  {"EmbData", &TSorData::EmbData, 200},
};

// The dump lists them in this order.
constexpr std::unique_ptr<TSorBlock> TSorData::*MakerDumpOrder[] = {
  &TSorData::RFTSParameters, &TSorData::RFTSEvents, &TSorData::EmbData,
  &TSorData::ZRVEvents, &TSorData::ZRVParameters,
};

const MakerBlock* FindMakerBlock(const TString& id)
{
  for (const MakerBlock& maker : MakerBlocks)
    if (id.Equals(maker.id))
      return &maker;
  return nullptr;
}

bool IsRaw(const TSorBlock& block)
{
  return block.GetTypeId() == SorTypeSpecial;
}

struct PlannedBlock {
  TSorBlock* block;
  uint16_t revision;
};

}  // namespace

TSorData::TSorData()
{
  CreateBlocks();
}

TSorData::~TSorData()
{
  DeleteBlocks();
}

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
  for (const MakerBlock& maker : MakerBlocks)
    this->*maker.slot = CreateSorBlock(maker.id, maker.writeRevision, 0);
  UnknownBlocks.Clear();
  Revision = 200;
  WriteUnknownBlocks = 1;
  WriteMakerBlocks = 1;
  NotAuthentic = 1;
  AveragingOverride = 0;
  LowestLevel = -1.0;
  HighestLevel = 0;
}

void TSorData::DeleteBlocks()
{
  Map.reset();
  GeneralParameters.reset();
  SupplierParameters.reset();
  FixedParameters.reset();
  KeyEvents.reset();
  LinkParameters.reset();
  DataPoints.reset();
  Checksum.reset();
  AltDataPoints.reset();
  for (const MakerBlock& maker : MakerBlocks)
    (this->*maker.slot).reset();
  UnknownBlocks.Clear();
}

void TSorData::Read(TSorFile& stream)
{
  DeleteBlocks();
  CreateBlocks();

  const int64_t start = stream.Tell();
  Map->Read(stream, SorMaxFileBlockRevision);
  if (stream.GetStatus() != SorStatusOk)
    return;

  // Each block is read from where the Map places it, however much its
  // reader consumed.
  int64_t offset = start + Map->MapSize;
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
    if (id.Equals("GenParams"))
      GeneralParameters->Read(stream, revision);
    else if (id.Equals("SupParams"))
      SupplierParameters->Read(stream, revision);
    else if (id.Equals("FxdParams"))
      FixedParameters->Read(stream, revision);
    else if (id.Equals("KeyEvents"))
      KeyEvents->Read(stream, revision);
    else if (id.Equals("LnkParams"))
      LinkParameters->Read(stream, revision);
    else if (id.Equals("DataPts"))
      DataPoints->Read(stream, revision);
    else if (id.Equals("Cksum"))
      Checksum->Read(stream, revision);
    else if (const MakerBlock* maker = FindMakerBlock(id)) {
      std::unique_ptr<TSorBlock>& slot = this->*maker->slot;
      slot = CreateSorBlock(id, revision, entry->Size);
      slot->Read(stream, revision);
    } else {
      auto* block = new TSorBlockSpecial(id, revision, entry->Size);
      UnknownBlocks.Add(block);
      block->Read(stream, revision);
    }
  }
  FinishRead();
}

void TSorData::FinishRead()
{
  Revision = Map->RevisionNo;
  const int32_t points = DataPoints->GetPointsCount();
  if (FixedParameters->TPW == 1 && !FixedParameters->NPPW.empty() && FixedParameters->NPPW[0] == 0)
    FixedParameters->NPPW[0] = points;
  const int32_t kind = MakerTraceKind();
  if (kind == SorTraceTemperature && DataPoints->FirstGroup() != nullptr &&
      DataPoints->FirstGroup()->SF == 100)
    DataPoints->FirstGroup()->SF = 10000;
  DataPoints->SetTraceKind(kind);
  ComputeLevelRange();
  ApplyUserOffset();
}

int32_t TSorData::MakerTraceKind() const
{
  // The kind lives in the maker parameters; a raw block gives none.
  return SorTraceReflectogram;
}

int32_t TSorData::ComputeLevelRange()
{
  const int32_t kind = MakerTraceKind();
  LowestLevel = DataPoints->GetMinLevel();
  HighestLevel = 0;
  if (kind == SorTraceTemperature) {
    LowestLevel = -60;
    HighestLevel = 140;
  }
  return kind;
}

void TSorData::ApplyUserOffset()
{
  const int32_t uo = GeneralParameters->UO;
  if (uo >= 0)
    return;
  // Maker events held raw cannot move with the others: leave every
  // position as it is rather than split them.
  if (ZRVEvents && IsRaw(*ZRVEvents) && !ZRVEvents->IsEmpty())
    return;
  const int32_t shift = static_cast<int32_t>(-static_cast<int64_t>(uo));
  GeneralParameters->UO = shift;
  for (int32_t i = 0; i < KeyEvents->Events.Count(); ++i) {
    TSorBlockKeyEvents1E* event = KeyEvents->Events.At(i);
    for (int32_t* position : {&event->EPT, &event->ML0, &event->ML1, &event->ML2, &event->ML3, &event->ML4})
      *position = static_cast<int32_t>(static_cast<int64_t>(*position) + shift);
  }
  for (int32_t i = 0; i < LinkParameters->Landmarks.Count(); ++i) {
    TSorBlockLinkParamLandmark* landmark = LinkParameters->Landmarks.At(i);
    landmark->LML = static_cast<int32_t>(static_cast<int64_t>(landmark->LML) + shift);
  }
}

void TSorData::Write(TSorFile& stream)
{
  // Standard blocks take the file revision; parsed maker blocks their fixed
  // ones; raw maker blocks and unknown blocks keep what they were read with.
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
  if (WriteMakerBlocks)
    for (const MakerBlock& maker : MakerBlocks)
      if (TSorBlock* block = (this->*maker.slot).get(); block != nullptr && !block->IsEmpty())
        plan.push_back({block, IsRaw(*block) ? block->RevisionNo : maker.writeRevision});
  plan.push_back({Checksum.get(), Revision});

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
    if (block == nullptr)
      return;
    block->Dump(out);
    std::fflush(out);
  };
  dump(Map.get());
  dump(GeneralParameters.get());
  dump(SupplierParameters.get());
  dump(FixedParameters.get());
  dump(KeyEvents.get());
  dump(LinkParameters.get());
  for (auto slot : MakerDumpOrder) {
    // A maker block held raw shows only when the file had it.
    TSorBlock* block = (this->*slot).get();
    if (block != nullptr && !(IsRaw(*block) && block->IsEmpty()))
      dump(block);
  }
  dump(DataPoints.get());
  for (int32_t i = 0; i < UnknownBlocks.Count(); ++i)
    UnknownBlocks.At(i)->Dump(out);
  dump(Checksum.get());
}
