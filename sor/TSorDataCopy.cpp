// Deep copies of a whole trace and its two partial copies. Nothing is
// shared between source and target, and the source is never changed.
#include "sor/TSorData.h"

namespace {

// Copies of the standard blocks, field by field.

void CopyMap(TSorBlockMap& to, const TSorBlockMap& from)
{
  to.RevisionNo = from.RevisionNo;
  to.MapSize = from.MapSize;
  to.NB = from.NB;
  to.SkippedBytes = from.SkippedBytes;
  to.Entries.Clear();
  for (int32_t i = 0; i < from.Entries.Count(); ++i) {
    const TSorBlockMapBlockInfo* entry = from.Entries.At(i);
    to.AddEntry(entry->BlockId, entry->RevisionNo, entry->Size);
  }
}

void CopyGeneral(TSorBlockGeneralParameters& to, const TSorBlockGeneralParameters& from)
{
  to.RevisionNo = from.RevisionNo;
  to.LC = from.LC;
  to.CID = from.CID;
  to.FID = from.FID;
  to.FT = from.FT;
  to.NW = from.NW;
  to.OL = from.OL;
  to.TL = from.TL;
  to.CCD = from.CCD;
  to.CDF = from.CDF;
  to.UO = from.UO;
  to.UOD = from.UOD;
  to.OP = from.OP;
  to.CMT = from.CMT;
}

void CopySupplier(TSorBlockSupplierParameters& to, const TSorBlockSupplierParameters& from)
{
  to.RevisionNo = from.RevisionNo;
  to.SN = from.SN;
  to.MFID = from.MFID;
  to.OTDR = from.OTDR;
  to.OMID = from.OMID;
  to.OMSN = from.OMSN;
  to.SR = from.SR;
  to.OT = from.OT;
}

void CopyFixed(TSorBlockFixedParameters& to, const TSorBlockFixedParameters& from)
{
  to.RevisionNo = from.RevisionNo;
  to.DTS = from.DTS;
  to.UD = from.UD;
  to.AW = from.AW;
  to.AO = from.AO;
  to.AOD = from.AOD;
  to.TPW = from.TPW;
  to.PWU = from.PWU;
  to.DS = from.DS;
  to.NPPW = from.NPPW;
  to.GI = from.GI;
  to.BC = from.BC;
  to.NAV = from.NAV;
  to.AT = from.AT;
  to.AR = from.AR;
  to.ARD = from.ARD;
  to.FPO = from.FPO;
  to.NF = from.NF;
  to.NFSF = from.NFSF;
  to.PO = from.PO;
  to.LT = from.LT;
  to.RT = from.RT;
  to.ET = from.ET;
  to.TT = from.TT;
  for (int i = 0; i < 4; ++i)
    to.WC[i] = from.WC[i];
}

void CopyKeyEvent(TSorBlockKeyEvents1E& to, const TSorBlockKeyEvents1E& from)
{
  to.RevisionNo = from.RevisionNo;
  to.EN = from.EN;
  to.EPT = from.EPT;
  to.ACI = from.ACI;
  to.EL = from.EL;
  to.ER = from.ER;
  to.EC = from.EC;
  to.LMT = from.LMT;
  to.ReadLoss = from.ReadLoss;
  to.ML0 = from.ML0;
  to.ML1 = from.ML1;
  to.ML2 = from.ML2;
  to.ML3 = from.ML3;
  to.ML4 = from.ML4;
  to.CMT = from.CMT;
}

void CopyKeyEvents(TSorBlockKeyEvents& to, const TSorBlockKeyEvents& from)
{
  to.RevisionNo = from.RevisionNo;
  to.Events.Clear();
  for (int32_t i = 0; i < from.Events.Count(); ++i) {
    auto* event = new TSorBlockKeyEvents1E();
    CopyKeyEvent(*event, *from.Events.At(i));
    to.Events.Add(event);
  }
  to.TNKE = static_cast<int16_t>(to.Events.Count());
  to.EEL = from.EEL;
  to.ELMP1 = from.ELMP1;
  to.ELMP2 = from.ELMP2;
  to.ORL = from.ORL;
  to.RLMP1 = from.RLMP1;
  to.RLMP2 = from.RLMP2;
}

void CopyLandmark(TSorBlockLinkParamLandmark& to, const TSorBlockLinkParamLandmark& from)
{
  to.LMN = from.LMN;
  to.LMC = from.LMC;
  to.LML = from.LML;
  to.REN = from.REN;
  to.Longitude = from.Longitude;
  to.Latitude = from.Latitude;
  to.FCI = from.FCI;
  to.SMI = from.SMI;
  to.SML = from.SML;
  to.USML = from.USML;
  to.MFDL = from.MFDL;
  to.CMT = from.CMT;
}

void CopyLinks(TSorBlockLinkParameters& to, const TSorBlockLinkParameters& from)
{
  to.RevisionNo = from.RevisionNo;
  to.Landmarks.Clear();
  for (int32_t i = 0; i < from.Landmarks.Count(); ++i) {
    auto* landmark = new TSorBlockLinkParamLandmark();
    CopyLandmark(*landmark, *from.Landmarks.At(i));
    to.Landmarks.Add(landmark);
  }
  to.TNL = static_cast<int16_t>(to.Landmarks.Count());
  to.ReadLandmarkNumbers = from.ReadLandmarkNumbers;
}

// The first scale-factor group only, and the levels as they stand.
void CopyDataPoints(TSorBlockDataPoints& to, const TSorBlockDataPoints& from)
{
  to.RevisionNo = from.RevisionNo;
  to.TraceKind = from.TraceKind;
  to.Groups.Clear();
  if (const TSorBlockDataPoints1SF* group = from.FirstGroup()) {
    auto* copy = new TSorBlockDataPoints1SF();
    copy->RevisionNo = group->RevisionNo;
    copy->SF = group->SF;
    copy->Points = group->Points;
    to.Groups.Add(copy);
  }
  to.Levels = from.Levels;
}

void CopyChecksum(TSorBlockCRC& to, const TSorBlockCRC& from)
{
  to.RevisionNo = from.RevisionNo;
  to.Value = from.Value;
}

void CopySpecial(TSorBlockSpecial& to, const TSorBlockSpecial& from)
{
  to.RevisionNo = from.RevisionNo;
  to.BlockId = from.BlockId;
  to.Size = from.Size;
  to.Data = from.Data;
}

}  // namespace

void TSorData::Assign(const TSorData* source)
{
  if (source == nullptr || source == this)
    return;
  DeleteBlocks();
  CreateBlocks();
  Revision = source->Revision;
  CopyMap(*Map, *source->Map);
  CopyGeneral(*GeneralParameters, *source->GeneralParameters);
  CopySupplier(*SupplierParameters, *source->SupplierParameters);
  CopyFixed(*FixedParameters, *source->FixedParameters);
  CopyKeyEvents(*KeyEvents, *source->KeyEvents);
  CopyLinks(*LinkParameters, *source->LinkParameters);
  CopyDataPoints(*DataPoints, *source->DataPoints);
  if (source->AltDataPoints) {
    AltDataPoints = std::make_unique<TSorBlockDataPoints>();
    CopyDataPoints(*AltDataPoints, *source->AltDataPoints);
  }
  RFTSParameters->Assign(source->RFTSParameters.get());
  RFTSEvents->Assign(source->RFTSEvents.get());
  EmbData->Assign(source->EmbData.get());
  ZRVParameters->Assign(source->ZRVParameters.get());
  ZRVEvents->Assign(source->ZRVEvents.get());
  CopyChecksum(*Checksum, *source->Checksum);
  for (int32_t i = 0; i < source->UnknownBlocks.Count(); ++i) {
    const TSorBlockSpecial* block = source->UnknownBlocks.At(i);
    auto* copy = new TSorBlockSpecial(block->BlockId, block->RevisionNo, 0);
    CopySpecial(*copy, *block);
    UnknownBlocks.Add(copy);
  }
  LowestLevel = source->LowestLevel;
  HighestLevel = source->HighestLevel;
  AveragingOverride = source->AveragingOverride;
  OverrideAverages = source->OverrideAverages;
  OverrideAveragingTime = source->OverrideAveragingTime;
  NotAuthentic = source->NotAuthentic;
}

void TSorData::AssignTraceData(const TSorData* source)
{
  if (source == nullptr || source == this)
    return;
  ZRVParameters->Assign(source->ZRVParameters.get());
  CopyDataPoints(*DataPoints, *source->DataPoints);
  CopyFixed(*FixedParameters, *source->FixedParameters);
}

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
  if (withModuleSerial)
    SupplierParameters->OMSN = source->SupplierParameters->OMSN;
}
