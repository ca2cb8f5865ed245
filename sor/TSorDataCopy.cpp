// Deep copies of a whole trace and its two partial copies. Nothing is
// shared between source and target, and the source is never changed.
#include "sor/TSorData.h"

// Rebuilds the target's blocks from scratch, then copies them one by one, so nothing the target
// held before mixes with the new trace. A null source leaves the target as it was.
void TSorData::Assign(const TSorData* source)
{
  // Self-assignment has to stop here: DeleteBlocks would otherwise destroy the very blocks that
  // are about to be copied.
  if (source == nullptr || source == this)
    return;
  DeleteBlocks();
  CreateBlocks();
  Revision = source->Revision;
  Map->Assign(source->Map.get());
  GeneralParameters->Assign(source->GeneralParameters.get());
  SupplierParameters->Assign(source->SupplierParameters.get());
  FixedParameters->Assign(source->FixedParameters.get());
  KeyEvents->Assign(source->KeyEvents.get());
  LinkParameters->Assign(source->LinkParameters.get());
  DataPoints->Assign(source->DataPoints.get());
  // This block is optional, so it is created only when the source has one; the blocks assigned
  // without a test are expected to exist after CreateBlocks.
  if (source->AltDataPoints) {
    AltDataPoints = std::make_unique<TSorBlockDataPoints>();
    AltDataPoints->Assign(source->AltDataPoints.get());
  }
  RFTSParameters->Assign(source->RFTSParameters.get());
  RFTSEvents->Assign(source->RFTSEvents.get());
  // Linear points that wait on the levels wait on the copied levels.
  EmbData->Assign(source->EmbData.get(), source->DataPoints.get(), DataPoints.get());
  ZRVParameters->Assign(source->ZRVParameters.get());
  ZRVEvents->Assign(source->ZRVEvents.get());
  Checksum->Assign(source->Checksum.get());
  // The copies are appended in the source's order, each joining the list before it is filled.
  for (int32_t i = 0; i < source->UnknownBlocks.Count(); ++i) {
    auto* copy = new TSorBlockSpecial();
    UnknownBlocks.Add(copy);
    copy->Assign(source->UnknownBlocks.At(i));
  }
  LowestLevel = source->LowestLevel;
  HighestLevel = source->HighestLevel;
  AveragingOverride = source->AveragingOverride;
  OverrideAverages = source->OverrideAverages;
  OverrideAveragingTime = source->OverrideAveragingTime;
  MeasuredPointSpacing = source->MeasuredPointSpacing;
  MeasuredWindowPoints = source->MeasuredWindowPoints;
  MeasuredWindowStart = source->MeasuredWindowStart;
  MeasuredWindowEnd = source->MeasuredWindowEnd;
  NotAuthentic = source->NotAuthentic;
  Analysed = source->Analysed;
  PositionsFromOrigin = source->PositionsFromOrigin;
  Adjusted = source->Adjusted;
}

// Copies three blocks into the target's existing ones without rebuilding anything. Events, Map and
// Revision stay the target's own.
void TSorData::AssignTraceData(const TSorData* source)
{
  if (source == nullptr || source == this)
    return;
  ZRVParameters->Assign(source->ZRVParameters.get());
  DataPoints->Assign(source->DataPoints.get());
  FixedParameters->Assign(source->FixedParameters.get());
}

// Copies field by field rather than with the block's Assign, because the other general parameters
// of the target must survive.
void TSorData::AssignTraceInfo(const TSorData* source, bool withModuleSerial)
{
  if (source == nullptr || source == this)
    return;
  TSorBlockGeneralParameters& to = *GeneralParameters;
  const TSorBlockGeneralParameters& from = *source->GeneralParameters;
  to.CID = from.CID;
  to.FID = from.FID;
  to.FT = from.FT;
  to.OL = from.OL;
  to.TL = from.TL;
  to.CCD = from.CCD;
  to.CDF = from.CDF;
  to.UO = from.UO;
  to.OP = from.OP;
  to.CMT = from.CMT;
  FixedParameters->TT = source->FixedParameters->TT;
  // The serial is the only supplier field taken, and only on request.
  if (withModuleSerial)
    SupplierParameters->OMSN = source->SupplierParameters->OMSN;
}
