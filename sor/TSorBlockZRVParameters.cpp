/*
 * Reads, writes, prints and copies one large block of trace parameters, and maps signal levels to
 * a linear scale and back. ReadBody takes the fields in file order and uses RevisionNo to decide
 * which groups are present, while WriteBody puts out all groups in that same order. Arrays with a
 * count field are sized from that count on reading and set it on writing. The level methods work
 * from the distance to a floor, and the noise methods sum up the NoiseSteps that ReadBody filled.
 */
#include "sor/TSorBlockZRVParameters.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "sor/SorDateTime.h"

namespace {

// First block revision that holds each group of fields.
enum : uint16_t {
  RevDeltas = 201,
  RevLfpo = 202,
  RevTypedPoints = 203,
  RevTemperature = 204,
  RevNames = 205,
  RevFLevel = 206,
  RevWideNames = 207,
  RevKind = 208,
  RevLf = 209,
  RevXol = 210,
  RevPwm = 211,
  RevService = 212,
  RevStamp = 213,
  RevTemperature2 = 214,
  RevFingerprint = 215,
  RevScale = 216,
  RevPon = 217,
  RevCorrections = 218,
  RevSpan = 219,
  RevIntFiber = 220,
  RevWord221 = 221,
  RevPonExtension = 224,
};

// Steps of the linear mapping: below |2| linear, above it a power.
constexpr double LinearSlope = 1.328771237954945;
// The slope is 2 / (5 log10 2), about 2 / 1.50515, so the straight part and the power 10^(b/5)
// both give 2 where they meet.
constexpr float LinearSlopeF = 1.3287712f;

// A negative count in the file cannot size an array: the read of the whole
// trace is abandoned, as an allocation failure.
size_t CountOf(int32_t n)
{
  if (n < 0)
    throw std::bad_alloc();
  return static_cast<size_t>(n);
}

// Steps over the bytes a self-sized record holds beyond the fields known
// here. A record that claims more than the data holds ends the data.
void SkipSurplus(TSorFile& stream, uint32_t stored, uint32_t known)
{
  // With stored 20 and known 12, 8 bytes are skipped; if 5 bytes are left, the stream moves by 5
  // and the status becomes SorStatusEndOfData.
  if (stored <= known)
    return;
  // The status from before the seek is kept, so that a seek that succeeds cannot hide an earlier
  // error.
  const int32_t before = stream.GetStatus();
  const int64_t here = stream.Tell();
  const int64_t left = stream.Available();
  const int64_t surplus = static_cast<int64_t>(stored - known);
  // Beyond the data the stream goes to its end, on disk and in memory alike:
  // a memory stream cannot seek there and would read on from here.
  const bool beyond = left >= 0 && surplus > left;
  // A negative left means the length is unknown, and the seek's own status then decides.
  stream.Seek(here + (beyond ? left : surplus));
  if (beyond || stream.GetStatus() != SorStatusOk)
    stream.SetStatus(SorStatusEndOfData);
  else if (before != SorStatusOk)
    stream.SetStatus(before);
}

void ReadSpan(TSorFile& stream, TSorBlockZRVParameters::SpanRecord& span)
{
  stream.ReadU32(span.Length);
  stream.ReadI32(span.Value);
  stream.ReadU32(span.Type);
  SkipSurplus(stream, span.Length, TSorBlockZRVParameters::SpanRecordSize);
  // The surplus is dropped, so Length must match the fields held; WriteSpan writes it as it
  // stands.
  span.Length = TSorBlockZRVParameters::SpanRecordSize;
}

void WriteSpan(TSorFile& stream, const TSorBlockZRVParameters::SpanRecord& span)
{
  stream.WriteU32(span.Length);
  stream.WriteI32(span.Value);
  stream.WriteU32(span.Type);
}

// One table gives the order of the service fields for reading and writing. The index is not
// checked and has to be in 0 to 8.
uint32_t* ServiceFields(TSorBlockZRVParameters::ServiceInfo& s, int i)
{
  uint32_t* fields[] = {&s.Valid,   &s.ChargerConnected,  &s.BatteryVoltage, &s.Length,        &s.TotalRam,
                        &s.FreeRam, &s.DisplayBrightness, &s.FreeFlashSpace, &s.TracesInBuffer};
  return fields[i];
}

// Must equal the number of entries in the table of ServiceFields, since both loops run to it.
constexpr int ServiceFieldCount = 9;

}  // namespace

// A new block starts with one mode record, a zero-filled fingerprint of full size and the present
// local time in LDTS.
TSorBlockZRVParameters::TSorBlockZRVParameters()
    : TSorBlock("ZRVParams", WriteRevision),
      Modes(1),
      LDTS(static_cast<int32_t>(LocalTimeNow())),
      Fingerprint(FingerprintSize, 0)
{}

void TSorBlockZRVParameters::SetTextCount(int32_t n)
{
  // Names and WideNames get the same length, so one index serves both; earlier texts are lost. A
  // negative n throws before anything changes.
  const size_t count = CountOf(n);
  Names.assign(count, TString());
  WideNames.assign(count, TwString());
  TNWL = static_cast<uint16_t>(n);
}

void TSorBlockZRVParameters::SetModeCount(int32_t n)
{
  if (n != TMM) {
    Modes.clear();
    TMM = static_cast<uint16_t>(n);
  }
  // The records are reset even when the count stays the same, so this must come before they are
  // filled.
  Modes.assign(CountOf(TMM), ModeRecord());
}

void TSorBlockZRVParameters::SetMCCount(int32_t n)
{
  // The size is checked first: a negative n throws and leaves MC and TMC as they were.
  MC.assign(CountOf(n), 0);
  TMC = static_cast<int16_t>(n);
}

void TSorBlockZRVParameters::ReadBody(TSorFile& stream)
{
  if (!ReadHeader(stream))
    return;
  // Each threshold adds fields to those of earlier revisions, and nothing marks a field in the
  // stream, so the order of the reads is the format. A revision 203 block ends after the typed
  // points, and TEMP, for one, then keeps its earlier value.
  const uint16_t rev = RevisionNo;

  stream.ReadU16(Flags);
  if (rev >= RevDeltas) {
    stream.ReadI16(dOwt0);
    stream.ReadI16(dOwt1);
    stream.ReadU16(ATP0);
  }
  if (rev >= RevLfpo)
    stream.ReadU16(LFPO);

  stream.ReadI16(TGI);
  GroupIndices.assign(CountOf(TGI), GroupIndexEntry());
  for (GroupIndexEntry& entry : GroupIndices) {
    stream.ReadI32(entry.GIU);
    stream.ReadI32(entry.NPGI);
  }

  uint16_t modes = TMM;
  stream.ReadU16(modes);
  SetModeCount(modes);
  for (size_t i = 0; i < Modes.size(); ++i) {
    ModeRecord& mode = Modes[i];
    // Up to revision 200 the first mode has no NPMM and AVMM in the stream; they keep the
    // ModeRecord defaults.
    if (i != 0 || rev > 200) {
      stream.ReadI32(mode.NPMM);
      stream.ReadI32(mode.AVMM);
    }
    for (int16_t* field : {&mode.PWU, &mode.BWU1, &mode.BWU2, &mode.GU, &mode.SER})
      stream.ReadI16(*field);
    // SUMC is the low byte and TAKT the high byte. The casts to uint8_t stop sign extension, which
    // would let a negative SUMC overwrite TAKT. The word 0x02FF gives SUMC -1 and TAKT 2.
    uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(mode.SUMC) | (static_cast<uint8_t>(mode.TAKT) << 8));
    stream.ReadU16(word);
    mode.SUMC = static_cast<int8_t>(word & 0xFF);
    mode.TAKT = static_cast<int8_t>(word >> 8);
  }

  stream.ReadU16(MAX);
  stream.ReadU16(ZERO);
  int16_t kernel = TMC;
  stream.ReadI16(kernel);
  SetMCCount(kernel);
  for (int16_t& weight : MC)
    stream.ReadI16(weight);

  stream.ReadU16(NT);
  stream.ReadU16(CT);
  stream.ReadU16(BT);
  stream.ReadU16(TNL);
  stream.ReadI16(SNL);
  stream.ReadU16(NASF);
  stream.ReadU16(NLSF);
  NoiseSteps.assign(TNL, NoiseStep());
  for (NoiseStep& step : NoiseSteps) {
    uint16_t word = 0;
    stream.ReadU16(word);
    step.NAVR = static_cast<int8_t>(word & 0xFF);
    step.SNR = static_cast<int8_t>(word >> 8);
  }
  stream.ReadString(COMM);

  if (rev >= RevTypedPoints) {
    stream.ReadI16(VLFL);
    stream.ReadI16(TVL);
    TypedPoints.assign(CountOf(TVL), TypedPoint());
    for (TypedPoint& point : TypedPoints) {
      stream.ReadI16(point.TypeEvent);
      stream.ReadI16(point.PosInPoint);
    }
  }
  if (rev >= RevTemperature)
    stream.ReadU16(TEMP);
  if (rev >= RevNames) {
    uint16_t count = 0;
    stream.ReadU16(count);
    SetTextCount(count);
    for (uint16_t i = 0; i < count; ++i) {
      // Both forms are filled whichever one is stored, so later code can use either. Revisions 205
      // and 206 hold narrow texts, 207 and above wide ones.
      if (rev >= RevWideNames) {
        stream.ReadWideString(WideNames[i]);
        Names[i] = ToNarrowString(WideNames[i]);
      } else {
        stream.ReadString(Names[i]);
        WideNames[i] = ToWideString(Names[i]);
      }
    }
  }
  if (rev >= RevFLevel)
    stream.ReadI16(FLevel10);
  // Values above 100 are replaced by 10, so 250 makes GetFLevel return 1.0.
  if (FLevel10 > 100)
    FLevel10 = 10;
  if (rev >= RevKind)
    stream.ReadString(TYP);
  if (rev >= RevLf)
    stream.ReadU16(LF);
  if (rev >= RevXol)
    stream.ReadU16(Xol);
  if (rev >= RevPwm)
    stream.ReadI16(PWM);
  if (rev >= RevService) {
    // Service.Length is itself one of the fields read by the loop, and tells how many bytes the
    // stored record has.
    for (int i = 0; i < ServiceFieldCount; ++i)
      stream.ReadU32(*ServiceFields(Service, i));
    SkipSurplus(stream, Service.Length, ServiceInfoSize);
    Service.Length = ServiceInfoSize;
  }
  // Without a stored stamp, -1 replaces the time the constructor put there, which would otherwise
  // pass for the time of the trace.
  if (rev >= RevStamp)
    stream.ReadI32(LDTS);
  else
    LDTS = -1;
  if (rev >= RevTemperature2) {
    stream.ReadI16(TEMP2);
    stream.ReadI16(begLevel);
  }
  if (rev >= RevFingerprint) {
    // The array gets its full size and zeros first, since ReadBytes needs the room.
    Fingerprint.assign(FingerprintSize, 0);
    stream.ReadBytes(Fingerprint.data(), FingerprintSize);
  }
  if (rev >= RevScale) {
    uint16_t scale = 0;
    stream.ReadU16(scale);
    // Zero is not taken over, because SetMaxLevel divides by Scale.
    if (scale != 0)
      Scale = scale;
  }
  if (rev >= RevPon) {
    stream.ReadU32(PonEnabled);
    stream.ReadU32(SplitterType);
  }
  if (rev >= RevCorrections) {
    stream.ReadI16(Correction[0]);
    stream.ReadI16(Correction[1]);
    stream.ReadI16(dM);
    for (uint16_t& word : Reserved218)
      stream.ReadU16(word);
  }
  if (rev >= RevSpan) {
    stream.ReadI32(Reserved219);
    ReadSpan(stream, SpanBegin);
    ReadSpan(stream, SpanEnd);
  }
  if (rev >= RevIntFiber)
    stream.ReadI32(IntFiber);
  if (rev >= RevWord221)
    stream.ReadU16(Reserved221);
  // No fields are tied to revisions 222 and 223 here, so they are read like 221.
  if (rev >= RevPonExtension) {
    stream.ReadU32(PonExtensionLength);
    stream.ReadU32(PonExtensionValue);
    SkipSurplus(stream, PonExtensionLength, PonExtensionSize);
    PonExtensionLength = PonExtensionSize;
  }
}

void TSorBlockZRVParameters::WriteBody(TSorFile& stream)
{
  // No revision is tested below: the layout is the one ReadBody takes from revision 224 on, and
  // the order of the two has to match.
  WriteIdentifier(stream);
  stream.WriteU16(Flags);
  stream.WriteI16(dOwt0);
  stream.WriteI16(dOwt1);
  stream.WriteU16(ATP0);
  stream.WriteU16(LFPO);

  // Counts follow the arrays held, so that the file stays consistent.
  TGI = static_cast<int16_t>(GroupIndices.size());
  stream.WriteI16(TGI);
  for (const GroupIndexEntry& entry : GroupIndices) {
    stream.WriteI32(entry.GIU);
    stream.WriteI32(entry.NPGI);
  }
  TMM = static_cast<uint16_t>(Modes.size());
  stream.WriteU16(TMM);
  for (const ModeRecord& mode : Modes) {
    stream.WriteI32(mode.NPMM);
    stream.WriteI32(mode.AVMM);
    for (int16_t field : {mode.PWU, mode.BWU1, mode.BWU2, mode.GU, mode.SER})
      stream.WriteI16(field);
    stream.WriteU16(static_cast<uint16_t>(static_cast<uint8_t>(mode.SUMC) | (static_cast<uint8_t>(mode.TAKT) << 8)));
  }
  stream.WriteU16(MAX);
  stream.WriteU16(ZERO);
  TMC = static_cast<int16_t>(MC.size());
  stream.WriteI16(TMC);
  for (int16_t weight : MC)
    stream.WriteI16(weight);
  stream.WriteU16(NT);
  stream.WriteU16(CT);
  stream.WriteU16(BT);
  TNL = static_cast<uint16_t>(NoiseSteps.size());
  stream.WriteU16(TNL);
  stream.WriteI16(SNL);
  stream.WriteU16(NASF);
  stream.WriteU16(NLSF);
  for (const NoiseStep& step : NoiseSteps)
    stream.WriteU16(static_cast<uint16_t>(static_cast<uint8_t>(step.NAVR) | (static_cast<uint8_t>(step.SNR) << 8)));
  stream.WriteString(COMM);

  stream.WriteI16(VLFL);
  TVL = static_cast<int16_t>(TypedPoints.size());
  stream.WriteI16(TVL);
  for (const TypedPoint& point : TypedPoints) {
    stream.WriteI16(point.TypeEvent);
    stream.WriteI16(point.PosInPoint);
  }
  stream.WriteU16(TEMP);

  // A caller that filled only the narrow texts gets them written.
  WideNames.resize(Names.size());
  // The first pair decides for all texts: if WideNames[0] is empty and Names[0] is not, every wide
  // text is made anew from its narrow one. Otherwise the wide texts are written as they are.
  if (!WideNames.empty() && WideNames[0].IsEmpty() && !Names[0].IsEmpty())
    for (size_t i = 0; i < Names.size(); ++i)
      WideNames[i] = ToWideString(Names[i]);
  TNWL = static_cast<uint16_t>(WideNames.size());
  stream.WriteU16(TNWL);
  // One more than the length is passed, so that the terminating zero is written too.
  for (const TwString& name : WideNames)
    stream.WriteWideString(name.c_str(), name.Length() + 1);

  stream.WriteI16(FLevel10);
  stream.WriteString(TYP);
  stream.WriteU16(LF);
  stream.WriteU16(Xol);
  stream.WriteI16(PWM);
  for (int i = 0; i < ServiceFieldCount; ++i)
    stream.WriteU32(*ServiceFields(Service, i));
  stream.WriteI32(LDTS);
  stream.WriteI16(TEMP2);
  stream.WriteI16(begLevel);
  // The field is always 16 bytes in the file.
  uint8_t fingerprint[FingerprintSize] = {};
  // A shorter fingerprint is padded with zeros and a longer one is cut.
  for (size_t i = 0; i < Fingerprint.size() && i < static_cast<size_t>(FingerprintSize); ++i)
    fingerprint[i] = Fingerprint[i];
  stream.WriteBytes(fingerprint, FingerprintSize);
  stream.WriteU16(Scale);
  stream.WriteU32(PonEnabled);
  stream.WriteU32(SplitterType);
  stream.WriteI16(Correction[0]);
  stream.WriteI16(Correction[1]);
  stream.WriteI16(dM);
  for (uint16_t word : Reserved218)
    stream.WriteU16(word);
  stream.WriteI32(Reserved219);
  WriteSpan(stream, SpanBegin);
  WriteSpan(stream, SpanEnd);
  stream.WriteI32(IntFiber);
  stream.WriteU16(Reserved221);
  stream.WriteU32(PonExtensionLength);
  stream.WriteU32(PonExtensionValue);
}

void TSorBlockZRVParameters::Dump(FILE* out)
{
  const char* rule = SorDumpBlockRule;
  std::fprintf(out, "%s// ZRVParameters \n%s", rule, rule);
  std::fprintf(out, "BID  = '%s'\n", BlockId.c_str());
  std::fprintf(out, "Fast:Time  = %d:%d\n", IsFast() ? 1 : 0, IsTimeMode() ? 1 : 0);
  std::fprintf(out, "dOwt0 = %hd\n", dOwt0);
  std::fprintf(out, "dOwt1 = %hd\n", dOwt1);
  std::fprintf(out, "IntFiber = %ld\n", static_cast<long>(IntFiber));
  // One unit of ATP0 is 0.2 ns: 5 prints as 1.0.
  std::fprintf(out, "ATP0(nS) = %.1f\n", ATP0 * 0.2);
  std::fprintf(out, "%s", rule);

  std::fprintf(out, "TGI  = %hd\n", TGI);
  std::fprintf(out, "GIU  = ");
  for (const GroupIndexEntry& entry : GroupIndices)
    std::fprintf(out, "%ld, ", static_cast<long>(entry.GIU));
  std::fprintf(out, "NPGI  = ");
  for (const GroupIndexEntry& entry : GroupIndices)
    std::fprintf(out, "%ld, ", static_cast<long>(entry.NPGI));
  std::fprintf(out, "\n%s", rule);

  std::fprintf(out, "TMM  = %d\n", TMM);
  std::fprintf(out, "NPMM  = ");
  for (const ModeRecord& mode : Modes)
    std::fprintf(out, "%ld, ", static_cast<long>(mode.NPMM));
  std::fprintf(out, "\nAVMM  = ");
  for (const ModeRecord& mode : Modes)
    std::fprintf(out, "%ld, ", static_cast<long>(mode.AVMM));
  struct ShortColumn {
    const char* title;
    int16_t ModeRecord::*field;
  };
  // Pointers to members let one loop print the five 16-bit columns; a new column needs a line
  // here.
  static constexpr ShortColumn ShortColumns[] = {
      {"\nPWU  = ", &ModeRecord::PWU}, {"\nBWU1  = ", &ModeRecord::BWU1}, {"\nBWU2  = ", &ModeRecord::BWU2},
      {"\nGU    = ", &ModeRecord::GU}, {"\nSER   = ", &ModeRecord::SER},
  };
  for (const ShortColumn& column : ShortColumns) {
    std::fprintf(out, "%s", column.title);
    for (const ModeRecord& mode : Modes)
      std::fprintf(out, "%hd, ", mode.*column.field);
  }
  std::fprintf(out, "\nSUMC  = ");
  for (const ModeRecord& mode : Modes)
    std::fprintf(out, "%d, ", mode.SUMC);
  std::fprintf(out, "\nTAKT  = ");
  for (const ModeRecord& mode : Modes)
    std::fprintf(out, "%d, ", mode.TAKT);
  std::fprintf(out, "\n%s", rule);

  std::fprintf(out, "MAX  = %ld\n", static_cast<long>(MAX));
  std::fprintf(out, "Scale = %lu\n", static_cast<unsigned long>(Scale));
  std::fprintf(out, "ZERO  = %hd\n", static_cast<int16_t>(ZERO));
  std::fprintf(out, "TMC  = %hd\n", TMC);
  std::fprintf(out, "MC  = ");
  for (int16_t weight : MC)
    std::fprintf(out, "%hd, ", weight);
  std::fprintf(out, "\n%s", rule);

  std::fprintf(out, "NT  = %hd\n", static_cast<int16_t>(NT));
  std::fprintf(out, "CT  = %hd\n", static_cast<int16_t>(CT));
  std::fprintf(out, "BT  = %hd\n", static_cast<int16_t>(BT));
  std::fprintf(out, "%s", rule);

  std::fprintf(out, "TNL  = %hd\n", static_cast<int16_t>(TNL));
  std::fprintf(out, "SNL  = %hd\n", SNL);
  std::fprintf(out, "NASF = %hd\n", static_cast<int16_t>(NASF));
  std::fprintf(out, "NLSF = %hd\n", static_cast<int16_t>(NLSF));
  std::fprintf(out, "NAVR:SNR  = ");
  for (const NoiseStep& step : NoiseSteps)
    std::fprintf(out, "%d:%d, ", step.NAVR, step.SNR);
  std::fprintf(out, "LFPO = %hd\n", static_cast<int16_t>(LFPO));
  if (LF != 0)
    std::fprintf(out, "LF = %hd\n", static_cast<int16_t>(LF));
  std::fprintf(out, "\nCOMM = '%s'\n", COMM.c_str());
  std::fprintf(out, "%s", rule);

  std::fprintf(out, "VLFL = %d\n", VLFL);
  std::fprintf(out, "TVL  = %d\n", TVL);
  std::fprintf(out, "TypeEvent:PosInPoint  = ");
  for (const TypedPoint& point : TypedPoints) {
    std::fprintf(out, "%d:", point.TypeEvent);
    std::fprintf(out, "%d, ", point.PosInPoint);
  }
  std::fprintf(out, "\n%s", rule);

  std::fprintf(out, "TNWL  = %d\n", TNWL);
  for (const TString& name : Names)
    std::fprintf(out, "%s:\n", name.c_str());
  for (const TwString& name : WideNames)
    std::fprintf(out, "%s:\n", ToNarrowString(name).c_str());

  std::fprintf(out, "TEMP(K) = %d\n", TEMP);
  // TEMP2 is treated as hundredths of a kelvin and printed as hundredths of a degree Celsius:
  // 29815 prints 2500. Zero is left out.
  if (TEMP2 != 0)
    std::fprintf(out, "TEMP2(C) = %d\n", static_cast<int>((TEMP2 / 100.0 - 273.15) * 100));

  std::fprintf(out, "TYP = %s\n", TYP.c_str());
  std::fprintf(out, "FLevel*10 = %d\n", FLevel10);
  std::fprintf(out, "Xol = %d\n", Xol);
  std::fprintf(out, "PWM = %d\n", PWM);
  if (begLevel != 0)
    std::fprintf(out, "begLevel = %d\n", begLevel);
  std::fprintf(out, "dM = %d\n", dM);

  std::fprintf(out, "%sService Information:\n", rule);
  std::fprintf(out, "valid: %u\n", Service.Valid);
  std::fprintf(out, "charger connected:  %u\n", Service.ChargerConnected);
  std::fprintf(out, "battery voltage: %u mV\n", Service.BatteryVoltage);
  std::fprintf(out, "length: length of ServiceInfo Block\n");
  std::fprintf(out, "total RAM: %u bytes\n", Service.TotalRam);
  std::fprintf(out, "free RAM: %u bytes\n", Service.FreeRam);
  std::fprintf(out, "display brightness: %u%%\n", Service.DisplayBrightness);
  std::fprintf(out, "free flash disk space: %u bytes\n", Service.FreeFlashSpace);
  std::fprintf(out, "reflectogramms in buffer: %u\n", Service.TracesInBuffer);
  std::fprintf(out, "%s", rule);

  std::fprintf(out, "LDTS  = %ld =%s\n", static_cast<long>(LDTS), FormatDateTime(LDTS).c_str());
  std::fprintf(out, "%s", rule);
  std::fprintf(out, "Pon parameters\n");
  std::fprintf(out, "pon enabled: %u\n", PonEnabled);
  std::fprintf(out, "splitter type: %u\n", SplitterType);
  std::fprintf(out, "%s", rule);
  std::fprintf(out, "Span parameters\n");
  std::fprintf(out, "Span Begin Value: %u\n", static_cast<uint32_t>(SpanBegin.Value));
  std::fprintf(out, "Span Begin Type: %u\n", SpanBegin.Type);
  std::fprintf(out, "Span End Value: %u\n", static_cast<uint32_t>(SpanEnd.Value));
  std::fprintf(out, "Span End Type: %u\n", SpanEnd.Type);
}

void TSorBlockZRVParameters::Assign(const TSorBlockZRVParameters* source)
{
  // Copies field by field, so a field added to the class must be added here as well. BlockId is
  // not copied.
  if (source == nullptr || source == this)
    return;
  RevisionNo = source->RevisionNo;
  Flags = source->Flags;
  dOwt0 = source->dOwt0;
  dOwt1 = source->dOwt1;
  ATP0 = source->ATP0;
  LFPO = source->LFPO;
  TGI = source->TGI;
  GroupIndices = source->GroupIndices;
  TMM = source->TMM;
  Modes = source->Modes;
  MAX = source->MAX;
  ZERO = source->ZERO;
  TMC = source->TMC;
  MC = source->MC;
  NT = source->NT;
  CT = source->CT;
  BT = source->BT;
  TNL = source->TNL;
  SNL = source->SNL;
  NASF = source->NASF;
  NLSF = source->NLSF;
  NoiseSteps = source->NoiseSteps;
  COMM = source->COMM;
  VLFL = source->VLFL;
  TVL = source->TVL;
  TypedPoints = source->TypedPoints;
  TEMP = source->TEMP;
  TNWL = source->TNWL;
  Names = source->Names;
  WideNames = source->WideNames;
  FLevel10 = source->FLevel10;
  TYP = source->TYP;
  LF = source->LF;
  Xol = source->Xol;
  PWM = source->PWM;
  Service = source->Service;
  LDTS = source->LDTS;
  TEMP2 = source->TEMP2;
  begLevel = source->begLevel;
  Fingerprint = source->Fingerprint;
  Scale = source->Scale;
  PonEnabled = source->PonEnabled;
  SplitterType = source->SplitterType;
  Correction[0] = source->Correction[0];
  Correction[1] = source->Correction[1];
  dM = source->dM;
  for (size_t i = 0; i < 4; ++i)
    Reserved218[i] = source->Reserved218[i];
  Reserved219 = source->Reserved219;
  SpanBegin = source->SpanBegin;
  SpanEnd = source->SpanEnd;
  IntFiber = source->IntFiber;
  Reserved221 = source->Reserved221;
  PonExtensionLength = source->PonExtensionLength;
  PonExtensionValue = source->PonExtensionValue;
}

int32_t TSorBlockZRVParameters::GetTraceKind() const
{
  if (TYP.IsEmpty())
    return 0;
  // The order of the table is the order of preference, not the place in the text: a TYP holding
  // both TC and AS gives 1. RL and an unknown text both give 0.
  static constexpr const char* Kinds[] = {"RL", "AS", "TC"};
  for (int32_t kind = 0; kind < 3; ++kind)
    if (TYP.Find(Kinds[kind]) >= 0)
      return kind;
  return 0;
}

void TSorBlockZRVParameters::SetMaxLevel(double level)
{
  // At Scale 1000 the 16-bit MAX reaches down to -65.535, so deeper levels switch to 2000: -70 is
  // stored as 35000. A later, smaller depth does not set Scale back.
  if (level < -65.535)
    Scale = 2000;
  // A depth beyond the 16-bit field is held at its end instead of wrapping.
  const double depth = level / Scale * -1000000;
  // With Scale 1000, -40 gives 40000 and any level from 0 up gives 0.
  MAX = depth >= 65535 ? 65535 : depth <= 0 ? 0 : static_cast<uint16_t>(static_cast<int32_t>(depth));
}

double TSorBlockZRVParameters::LinearValue(double level, bool noExpand) const
{
  // Factor 1 leaves the part below the floor at its true distance.
  return LinearValueOnScale(level, GetFloor(), noExpand ? 1 : GetBelowFloorFactor());
}

namespace {

// The linear value of a level on a scale with the powers 10^y (y above
// 0.3) taken by power.
template <typename Power>
double LinearValueWith(double level, double floor, int32_t belowFloorFactor, const Power& power)
{
  double b = level - floor;
  if (b < 0)
    b *= belowFloorFactor;
  const double p = b * LinearSlope;
  // At b = 1 the result is 1.3288; at b = 5, p is 6.64 and the power gives 10. The negative side
  // mirrors this: b = -5 gives -10.
  if (std::fabs(p) <= 2)
    return p;
  return b >= 0 ? power(b / 5) : -power(-b / 5);
}

}  // namespace

double TSorBlockZRVParameters::LinearValueOnScale(double level, double floor, int32_t belowFloorFactor)
{
  return LinearValueWith(level, floor, belowFloorFactor, [](double y) { return std::pow(10.0, y); });
}

// Same mapping as LinearValueOnScale, with only the way of taking the power changed; results may
// differ in the last digits.
double TSorBlockZRVParameters::LinearValueOnScaleNear(double level, double floor, int32_t belowFloorFactor)
{
  // 10^y as e^(y ln 10): the product's rounding moves the exponent by at
  // most |y ln 10| x 2^-52 (under 2e-13 up to y = 300) and exp adds an ulp.
  return LinearValueWith(level, floor, belowFloorFactor,
                         [](double y) { return y <= 300 ? std::exp(y * 2.302585092994045684) : std::pow(10.0, y); });
}

float TSorBlockZRVParameters::LinearValue(float level, bool noExpand) const
{
  // The floor is rounded to float before the subtraction, so results can differ slightly from the
  // double version.
  float b = level - static_cast<float>(GetFloor());
  if (b < 0 && !noExpand)
    b *= static_cast<float>(GetBelowFloorFactor());
  const float p = b * static_cast<float>(LinearSlope);
  if (std::fabs(p) <= 2)
    return p;
  return b >= 0 ? std::pow(10.0f, b / 5) : -std::pow(10.0f, -b / 5);
}

double TSorBlockZRVParameters::FastLinearValue(double level) const
{
  // Follows LinearValue with noExpand false, but leaves the power to FastPow10Over5, which is
  // given r and not r / 5.
  double r = level - GetFloor();
  if (r < 0)
    r *= GetBelowFloorFactor();
  const double t = r * LinearSlope;
  if (std::fabs(t) > 2)
    return r >= 0 ? FastPow10Over5(r) : -FastPow10Over5(-r);
  return t;
}

float TSorBlockZRVParameters::FastLinearValue(float level) const
{
  float r = level - static_cast<float>(GetFloor());
  if (r < 0)
    r *= static_cast<float>(GetBelowFloorFactor());
  const float t = r * LinearSlopeF;
  if (std::fabs(t) > 2)
    return r >= 0 ? static_cast<float>(FastPow10Over5(r)) : -static_cast<float>(FastPow10Over5(-r));
  return t;
}

double TSorBlockZRVParameters::LinearToRelativeLevel(double x, double factor)
{
  double h;
  // 0.75257 is 1 / LinearSlope, so with factor 1 this undoes LinearValueWith: 10 gives 5, and 2
  // gives 1.505 on either branch. The result is relative to the floor, and a stretch below it is
  // not undone.
  if (std::fabs(x) <= 2)
    h = x * 0.7525749891599530;
  else
    h = x > 2 ? 5 * std::log10(x) : -5 * std::log10(-x);
  return h * factor;
}

double TSorBlockZRVParameters::MirrorBelowFloor(double level) const
{
  const double floor = GetFloor();
  // Reflects at the floor: if ExpandBelowFloor returns floor - 2, the result is floor + 2. Levels
  // from the floor up pass unchanged.
  return level < floor ? 2 * floor - ExpandBelowFloor(level) : level;
}

float TSorBlockZRVParameters::MirrorBelowFloor(float level) const
{
  const float floor = static_cast<float>(GetFloor());
  return level < floor ? 2 * floor - ExpandBelowFloor(level) : level;
}

double TSorBlockZRVParameters::DbToPower(double x) { return FastPow10Over5(x); }

float TSorBlockZRVParameters::PowerToDb(float x) { return FastLog10Times5(x); }

double TSorBlockZRVParameters::GetFLevel() const
{
  // FLevel10 holds tenths, so 15 gives 1.5. Zero means no value there, and bits 5 and 6 of Flags
  // then give 1 to 4: Flags 0x40 gives 3.
  if (FLevel10 != 0)
    return FLevel10 * 0.1;
  return ((Flags >> 5) & 3) + 1;
}

void TSorBlockZRVParameters::GetNoiseLevel(uint16_t n, int16_t& level, int32_t& repetitions) const
{
  // Steps beyond TNL or beyond the array are ignored, as the two lengths need not agree.
  const uint16_t m = n < TNL ? n : TNL;
  int32_t averages = 0;
  int16_t change = 0;
  for (uint16_t i = 0; i < m && i < NoiseSteps.size(); ++i) {
    averages += NoiseSteps[i].NAVR;
    change = static_cast<int16_t>(change + NoiseSteps[i].SNR);
  }
  const int32_t p = static_cast<int32_t>(change) * NLSF;
  // A negative sum of averages has no root: counted as none.
  const double root = averages + 1 > 0 ? std::sqrt(averages + 1.0) : 0.0;
  // With averages 3 the root is 2 and the limit 1500 + 5000 = 6500.
  const int32_t limit = static_cast<int32_t>(static_cast<int16_t>(static_cast<int32_t>(root * 750))) + 5000;
  // A change outside the limits is dropped whole and SNL stands. With averages 3, change 2 and
  // NLSF 100, p is 200 and the level SNL + 200.
  if (p >= limit || p <= -5000)
    level = SNL;
  else
    level = static_cast<int16_t>(SNL + p);
  repetitions = static_cast<int32_t>(NASF) * averages;
}

double TSorBlockZRVParameters::GetFinalNoiseLevel() const
{
  int16_t level = 0;
  int32_t repetitions = 0;
  // Passing TNL takes in all steps; the level is in thousandths, so -30000 becomes -30.0.
  GetNoiseLevel(TNL, level, repetitions);
  return level * 0.001;
}

double TSorBlockZRVParameters::LevelToFullScale(double level) const
{
  // LinearValue counts from the floor, and the last factor moves it to an absolute scale. A level
  // at the floor gives z; level 0 with a floor of -30 gives 10^6 x 10^-6 = 1, so the result is
  // full scale, 1.
  const double z = GetZeroLevel();
  return z + (1 - z) * LinearValue(level, false) * std::pow(10.0, GetFloor() / 5);
}
