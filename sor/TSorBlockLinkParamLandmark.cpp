/*
 * Reads, writes, dumps and copies one landmark record of a TSorBlockLinkParameters block. The
 * layout is the same for every revision, so no field here is conditional. REN ties the landmark to
 * an event by number, and the owning block adjusts it when events are inserted or deleted.
 */
#include "sor/TSorBlockLinkParamLandmark.h"

// Checks no status itself; the owning block tests the stream after each record and keeps a record
// that was cut off.
void TSorBlockLinkParamLandmark::ReadBody(TSorFile& stream)
{
  stream.ReadI16(LMN);
  stream.ReadFixedString(LMC, 2);
  stream.ReadI32(LML);
  stream.ReadI16(REN);
  // Longitude is stored before Latitude, and WriteBody has to keep that order, as both have the
  // same width and a swap would go unnoticed.
  stream.ReadI32(Longitude);
  stream.ReadI32(Latitude);
  stream.ReadI16(FCI);
  stream.ReadI32(SMI);
  stream.ReadI32(SML);
  stream.ReadFixedString(USML, 2);
  stream.ReadI16(MFDL);
  stream.ReadString(CMT);
}

void TSorBlockLinkParamLandmark::WriteBody(TSorFile& stream)
{
  stream.WriteI16(LMN);
  stream.WriteFixedString(LMC.c_str(), 2, false);
  stream.WriteI32(LML);
  stream.WriteI16(REN);
  stream.WriteI32(Longitude);
  stream.WriteI32(Latitude);
  stream.WriteI16(FCI);
  stream.WriteI32(SMI);
  stream.WriteI32(SML);
  stream.WriteFixedString(USML.c_str(), 2, false);
  stream.WriteI16(MFDL);
  stream.WriteString(CMT);
}

void TSorBlockLinkParamLandmark::Dump(FILE* out)
{
  std::fprintf(out, "%s", SorDumpRecordRule);
  std::fprintf(out, "LMN  = %hd\n", LMN);
  std::fprintf(out, "LMC  = '%s'\n", LMC.c_str());
  std::fprintf(out, "LML  = %ld\n", static_cast<long>(LML));
  std::fprintf(out, "REN  = %hd\n", REN);
  std::fprintf(out, "Longitude = %ld\t Latitude = %ld\n", static_cast<long>(Longitude), static_cast<long>(Latitude));
  std::fprintf(out, "FCI  = %hd\n", FCI);
  std::fprintf(out, "SMI  = %ld\n", static_cast<long>(SMI));
  std::fprintf(out, "SML  = %ld\n", static_cast<long>(SML));
  std::fprintf(out, "USML = '%s'\n", USML.c_str());
  std::fprintf(out, "MFDL = %hd\n", MFDL);
  std::fprintf(out, "CMT  = '%s'\n", CMT.c_str());
}

// RevisionNo is not copied; neither ReadBody nor WriteBody here looks at it.
void TSorBlockLinkParamLandmark::Assign(const TSorBlockLinkParamLandmark* source)
{
  if (source == nullptr || source == this)
    return;
  LMN = source->LMN;
  LMC = source->LMC;
  LML = source->LML;
  REN = source->REN;
  Longitude = source->Longitude;
  Latitude = source->Latitude;
  FCI = source->FCI;
  SMI = source->SMI;
  SML = source->SML;
  USML = source->USML;
  MFDL = source->MFDL;
  CMT = source->CMT;
}
