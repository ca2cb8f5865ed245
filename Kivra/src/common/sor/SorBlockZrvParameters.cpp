/*
 * Reads, writes and prints a block that grows with its revision. readBody and writeBody handle the
 * fields up to revision 206 and then hand over to readLater and writeLater for those from 208 on;
 * 207 only changes how the wavelength links are stored. Both directions test the same revisions in
 * the same order, which keeps them in step. A field that a revision lacks keeps the value it had
 * before the read.
 */
#include "common/sor/SorBlockZrvParameters.h"

#include <iomanip>

#include "common/util/StringConversion.h"

namespace Quendor::Sor {
namespace {

// Revisions from which the later fields are in the block.
constexpr uint16_t kWideLinks = 207;
constexpr uint16_t kTraceKind = 208;
constexpr uint16_t kLinearity = 209;
constexpr uint16_t kXol = 210;
constexpr uint16_t kPwm = 211;
constexpr uint16_t kServiceInfo = 212;
constexpr uint16_t kCreationTime = 213;
constexpr uint16_t kTemperature2 = 214;
constexpr uint16_t kFingerprint = 215;
constexpr uint16_t kScale = 216;
constexpr uint16_t kPon = 217;
constexpr uint16_t kCorrections = 218;
constexpr uint16_t kSpans = 219;
constexpr uint16_t kIntFiber = 220;
constexpr uint16_t kUndefined5 = 221;
// Nothing is tied to 222 or 223, so those revisions have the layout of 221.
constexpr uint16_t kPonExtension = 224;

// The known bytes of the records that carry their own length.
constexpr uint32_t kServiceInfoSize = 36;
// Counts the record's Length field too, as the other two sizes do. The spans have a Type and the
// PON extension has none, hence 12 against 8.
constexpr uint32_t kSpanSize = 12;
constexpr uint32_t kPonExtensionSize = 8;

// The inverse of the split done on reading: 0x12 and 0x34 give 0x3412, and the reader gets 0x12
// back from word & 0xFF and 0x34 from word >> 8. The largest result, 255 + 256 * 255 = 65535,
// still fits.
uint16_t packBytes(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low + 256 * high); }

// A zero-terminated UTF-16 text, little-endian units.
void readWide(SorFile& file, std::u16string& text)
{
  text.clear();
  for (;;) {
    uint16_t unit = 0;
    file.read(unit);
    // The terminator is consumed but not stored; writeWide adds it again.
    if (unit == 0)
      return;
    text.push_back(static_cast<char16_t>(unit));
  }
}

void writeWide(SorFile& file, const std::u16string& text)
{
  for (char16_t unit : text) {
    // A zero inside the text has to end it here. The reader would stop at that unit and take the
    // rest of the text for the next field.
    if (unit == 0)
      break;
    file.write(static_cast<uint16_t>(unit));
  }
  // Written for an empty text as well, which is then just this one unit.
  file.write(static_cast<uint16_t>(0));
}

// What a record's stored length holds beyond the known bytes.
void readSurplus(SorFile& file, uint32_t length, uint32_t known, std::vector<uint8_t>& surplus)
{
  // With 36 known bytes, a length of 40 leaves 4 to read. A length of 20 gives 0; without the
  // comparison the unsigned subtraction would wrap to 4294967280.
  file.readArray(surplus, length > known ? length - known : 0);
}

// Reads a record that states its own length. The known size has to match typed: kSpanSize with a
// Type, kPonExtensionSize without. The known fields are read whatever Length says; it only decides
// how many surplus bytes follow.
void readSized(SorFile& file, ZrvSizedRecord& record, bool typed, uint32_t known)
{
  file.read(record.Length);
  file.read(record.Value);
  if (typed)
    file.read(record.Type);
  readSurplus(file, record.Length, known, record.Surplus);
}

// Length is written as it stands and not worked out from Surplus. Code that changes Surplus has to
// set Length to the known size plus the new surplus size, or the next read loses its place.
void writeSized(SorFile& file, const ZrvSizedRecord& record, bool typed)
{
  file.write(record.Length);
  file.write(record.Value);
  if (typed)
    file.write(record.Type);
  if (!record.Surplus.empty())
    file.writeBytes(record.Surplus.data(), record.Surplus.size());
}

}  // namespace

void SorBlockZrvParameters::readBody(SorFile& file, uint16_t r)
{
  // Cleared before the first read, so it stays cleared even if a later read throws.
  m_Empty = false;
  // Shared by all the lists below; each one is finished before the next count is read into it.
  uint16_t count = 0;
  file.read(Flags);
  if (r >= 201) {
    file.read(DeltaOwt[0]);
    file.read(DeltaOwt[1]);
    file.read(ActualFirstTp);
  }
  if (r >= 202)
    file.read(LinearPowerOffset);

  file.read(count);
  GroupIndexUsed.clear();
  for (uint16_t i = 0; i < count; ++i) {
    GroupIndexUsed.emplace_back();
    file.read(GroupIndexUsed.back().GroupIndex);
    file.read(GroupIndexUsed.back().NumberOfDataPoints);
  }

  file.read(count);
  MeasurementModes.clear();
  for (uint16_t i = 0; i < count; ++i) {
    MeasurementModes.emplace_back();
    ZrvMeasurementMode& mode = MeasurementModes.back();
    // Zeros stand for the two counts that the first mode lacks below revision 201.
    mode.NumberOfDataPoints = 0;
    mode.NumberOfAverages = 0;
    // Only the first mode depends on the revision here. A revision 200 file with two modes has
    // these counts for the second one only.
    if (i > 0 || r >= 201) {
      file.read(mode.NumberOfDataPoints);
      file.read(mode.NumberOfAverages);
    }
    file.read(mode.Power);
    file.read(mode.Bandwidth[0]);
    file.read(mode.Bandwidth[1]);
    file.read(mode.Gain);
    file.read(mode.Undefined1);
    uint16_t word = 0;
    file.read(word);
    // One stored word carries two bytes, the low one first; writeBody joins them with packBytes.
    mode.Undefined2 = static_cast<uint8_t>(word & 0xFF);
    mode.Undefined3 = static_cast<uint8_t>(word >> 8);
  }

  file.read(MaxLevel);
  file.read(ZeroLevel);

  file.read(count);
  UndefinedBlock1.clear();
  for (uint16_t i = 0; i < count; ++i) {
    UndefinedBlock1.emplace_back();
    file.read(UndefinedBlock1.back());
  }

  file.read(NumberOfEventsThreshold);
  file.read(AttenuationCoefficientThreshold);
  file.read(BeginOfFiberThreshold);

  // The number of SNR entries comes before three single values and the entries after them, so
  // count has to survive those reads.
  file.read(count);
  file.read(StartOfSnrLevel);
  file.read(AveragingScaleFactor);
  file.read(LevelScaleFactor);
  SnrInfo.clear();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t word = 0;
    file.read(word);
    SnrInfo.push_back({static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
  }

  file.readString(Comment);

  // From here on whole groups are tied to a revision. The lists are cleared inside the test, so an
  // older revision leaves them as they were.
  if (r >= 203) {
    file.read(FaultLocatorFlags);
    file.read(count);
    FaultLocatorEvents.clear();
    for (uint16_t i = 0; i < count; ++i) {
      FaultLocatorEvents.emplace_back();
      file.read(FaultLocatorEvents.back().EventType);
      file.read(FaultLocatorEvents.back().PosInPoint);
    }
  }
  if (r >= 204)
    file.read(Temperature);
  // Each link is held as narrow and wide text at the same index. The file has one of the two,
  // depending on the revision, and the other is converted from it.
  if (r >= 205) {
    file.read(count);
    WavelengthLinks.clear();
    WavelengthLinksWide.clear();
    for (uint16_t i = 0; i < count; ++i) {
      WavelengthLinks.emplace_back();
      WavelengthLinksWide.emplace_back();
      if (r >= kWideLinks) {
        readWide(file, WavelengthLinksWide.back());
        WavelengthLinks.back() = wideToAnsi(WavelengthLinksWide.back());
      } else {
        file.readString(WavelengthLinks.back());
        WavelengthLinksWide.back() = ansiToWide(WavelengthLinks.back());
      }
    }
  }
  if (r >= 206) {
    file.read(FilterLevel);
    // 100 is kept, while 101 or more becomes 10. The replaced value is also what writeBody stores.
    if (FilterLevel > 100)
      FilterLevel = 10;
  }
  readLater(file, r);
}

// Continues where readBody stops, with the groups in ascending revision. Each test is a lower
// bound, so revision 216 takes every group up to Scale and nothing after it.
void SorBlockZrvParameters::readLater(SorFile& file, uint16_t r)
{
  if (r >= kTraceKind)
    file.readString(TraceKind);
  if (r >= kLinearity)
    file.read(LinearityFactor);
  if (r >= kXol)
    file.read(Xol);
  if (r >= kPwm)
    file.read(Pwm);
  if (r >= kServiceInfo) {
    ZrvServiceInfo& s = ServiceInfo;
    // The order of this list is the order in the file. Length is the fourth of nine 32-bit fields
    // and counts all nine, 9 * 4 = 36, so the surplus can only be read after the last of them.
    for (uint32_t* field : {&s.Valid, &s.ChargerConnected, &s.BatteryVoltage, &s.Length, &s.TotalRam, &s.FreeRam,
                            &s.DisplayBrightness, &s.FreeFlashDiskSpace, &s.ReflectogramsInBuffer})
      file.read(*field);
    readSurplus(file, s.Length, kServiceInfoSize, s.Surplus);
  }
  if (r >= kCreationTime)
    file.read(CreationTime);
  if (r >= kTemperature2) {
    file.read(Temperature2);
    file.read(BeginLevel);
  }
  // Raw bytes with no stored count: the array's own size sets how many are read, so changing it
  // changes the file layout.
  if (r >= kFingerprint)
    file.readBytes(Fingerprint.data(), Fingerprint.size());
  if (r >= kScale)
    file.read(Scale);
  if (r >= kPon) {
    file.read(PonEnabled);
    file.read(SplitterType);
  }
  if (r >= kCorrections) {
    file.read(Corrections[0]);
    file.read(Corrections[1]);
    file.read(DM);
    for (uint16_t& word : UndefinedWords)
      file.read(word);
  }
  // Undefined4 comes before the two spans, and each span may be followed by its own surplus bytes.
  if (r >= kSpans) {
    file.read(Undefined4);
    readSized(file, SpanBegin, true, kSpanSize);
    readSized(file, SpanEnd, true, kSpanSize);
  }
  if (r >= kIntFiber)
    file.read(IntFiber);
  if (r >= kUndefined5)
    file.read(Undefined5);
  if (r >= kPonExtension)
    readSized(file, PonExtension, false, kPonExtensionSize);
}

// Mirrors readBody field by field. The revision decides what is stored, so writing at a lower one
// drops the later fields from the file but not from the object.
void SorBlockZrvParameters::writeBody(SorFile& file, uint16_t r) const
{
  file.write(Flags);
  if (r >= 201) {
    file.write(DeltaOwt[0]);
    file.write(DeltaOwt[1]);
    file.write(ActualFirstTp);
  }
  if (r >= 202)
    file.write(LinearPowerOffset);

  file.write(static_cast<uint16_t>(GroupIndexUsed.size()));
  for (const auto& entry : GroupIndexUsed) {
    file.write(entry.GroupIndex);
    file.write(entry.NumberOfDataPoints);
  }

  file.write(static_cast<uint16_t>(MeasurementModes.size()));
  for (size_t i = 0; i < MeasurementModes.size(); ++i) {
    const ZrvMeasurementMode& mode = MeasurementModes[i];
    // The same exception as on reading: below revision 201 the first mode goes out without its two
    // counts.
    if (i > 0 || r >= 201) {
      file.write(mode.NumberOfDataPoints);
      file.write(mode.NumberOfAverages);
    }
    file.write(mode.Power);
    file.write(mode.Bandwidth[0]);
    file.write(mode.Bandwidth[1]);
    file.write(mode.Gain);
    file.write(mode.Undefined1);
    file.write(packBytes(mode.Undefined2, mode.Undefined3));
  }

  file.write(MaxLevel);
  file.write(ZeroLevel);

  file.write(static_cast<uint16_t>(UndefinedBlock1.size()));
  for (int16_t value : UndefinedBlock1)
    file.write(value);

  file.write(NumberOfEventsThreshold);
  file.write(AttenuationCoefficientThreshold);
  file.write(BeginOfFiberThreshold);

  // The count goes ahead of the three values and the entries after them, as readBody expects.
  file.write(static_cast<uint16_t>(SnrInfo.size()));
  file.write(StartOfSnrLevel);
  file.write(AveragingScaleFactor);
  file.write(LevelScaleFactor);
  for (const auto& entry : SnrInfo)
    file.write(packBytes(entry.NumberOfAverages, entry.SignalToNoiseRatio));

  file.writeString(Comment);

  if (r >= 203) {
    file.write(FaultLocatorFlags);
    file.write(static_cast<uint16_t>(FaultLocatorEvents.size()));
    for (const auto& event : FaultLocatorEvents) {
      file.write(event.EventType);
      file.write(event.PosInPoint);
    }
  }
  if (r >= 204)
    file.write(Temperature);
  if (r >= 205) {
    // The narrow list decides how many links are written. The wide list only supplies text, and
    // wide entries past its end are ignored.
    file.write(static_cast<uint16_t>(WavelengthLinks.size()));
    for (size_t i = 0; i < WavelengthLinks.size(); ++i) {
      if (r < kWideLinks) {
        file.writeString(WavelengthLinks[i]);
        continue;
      }
      // The wide text as read, unless the narrow one was changed since.
      const bool wideHolds = i < WavelengthLinksWide.size() && wideToAnsi(WavelengthLinksWide[i]) == WavelengthLinks[i];
      // Keeping the wide text as read saves characters that the narrow form may not hold. A link
      // whose narrow text was changed, or that was added to the narrow list only, is converted
      // from the narrow text.
      writeWide(file, wideHolds ? WavelengthLinksWide[i] : ansiToWide(WavelengthLinks[i]));
    }
  }
  if (r >= 206)
    file.write(FilterLevel);
  writeLater(file, r);
}

// The counterpart of readLater. A new group needs its test and its fields at the same place in
// both.
void SorBlockZrvParameters::writeLater(SorFile& file, uint16_t r) const
{
  if (r >= kTraceKind)
    file.writeString(TraceKind);
  if (r >= kLinearity)
    file.write(LinearityFactor);
  if (r >= kXol)
    file.write(Xol);
  if (r >= kPwm)
    file.write(Pwm);
  if (r >= kServiceInfo) {
    const ZrvServiceInfo& s = ServiceInfo;
    // Has to list the fields in the order readLater uses, with Length fourth.
    for (uint32_t field : {s.Valid, s.ChargerConnected, s.BatteryVoltage, s.Length, s.TotalRam, s.FreeRam,
                           s.DisplayBrightness, s.FreeFlashDiskSpace, s.ReflectogramsInBuffer})
      file.write(field);
    // Follows the ninth field directly. The test also avoids passing on data() of an empty vector,
    // which may be null.
    if (!s.Surplus.empty())
      file.writeBytes(s.Surplus.data(), s.Surplus.size());
  }
  if (r >= kCreationTime)
    file.write(CreationTime);
  if (r >= kTemperature2) {
    file.write(Temperature2);
    file.write(BeginLevel);
  }
  if (r >= kFingerprint)
    file.writeBytes(Fingerprint.data(), Fingerprint.size());
  if (r >= kScale)
    file.write(Scale);
  if (r >= kPon) {
    file.write(PonEnabled);
    file.write(SplitterType);
  }
  if (r >= kCorrections) {
    file.write(Corrections[0]);
    file.write(Corrections[1]);
    file.write(DM);
    for (uint16_t word : UndefinedWords)
      file.write(word);
  }
  if (r >= kSpans) {
    file.write(Undefined4);
    writeSized(file, SpanBegin, true);
    writeSized(file, SpanEnd, true);
  }
  if (r >= kIntFiber)
    file.write(IntFiber);
  if (r >= kUndefined5)
    file.write(Undefined5);
  if (r >= kPonExtension)
    writeSized(file, PonExtension, false);
}

// Prints the members whatever the revision, so fields that the file did not have show the values
// they held before.
void SorBlockZrvParameters::dump(std::ostream& out) const
{
  out << "ZRV Parameters" << std::endl;
  out << "Flags: " << Flags << std::endl;
  out << "DeltaOwt[0]: " << DeltaOwt[0] << std::endl;
  out << "DeltaOwt[1]: " << DeltaOwt[1] << std::endl;
  out << "ActualFirstTp: " << ActualFirstTp << std::endl;
  out << "LinearPowerOffset: " << LinearPowerOffset << std::endl;
  for (const auto& entry : GroupIndexUsed) {
    out << "Group Index Used" << std::endl;
    out << "Group Index: " << entry.GroupIndex << std::endl;
    out << "Number Of Data Points: " << entry.NumberOfDataPoints << std::endl;
  }
  for (const auto& mode : MeasurementModes) {
    out << "Measurement Mode" << std::endl;
    out << "Number Of Data Points: " << mode.NumberOfDataPoints << std::endl;
    out << "Number Of Averages: " << mode.NumberOfAverages << std::endl;
    out << "Power: " << mode.Power << std::endl;
    out << "Bandwidth[0]: " << mode.Bandwidth[0] << std::endl;
    out << "Bandwidth[1]: " << mode.Bandwidth[1] << std::endl;
    out << "Gain: " << mode.Gain << std::endl;
    out << "Undefined 1: " << mode.Undefined1 << std::endl;
    out << "Undefined 2: " << static_cast<char>(mode.Undefined2) << std::endl;
    out << "Undefined 3: " << static_cast<char>(mode.Undefined3) << std::endl;
  }
  out << "MaxLevel: " << MaxLevel << std::endl;
  out << "ZeroLevel: " << ZeroLevel << std::endl;
  for (int16_t value : UndefinedBlock1) {
    out << "Undefined Block 1" << std::endl;
    out << "Value: " << value << std::endl;
  }
  out << "NumberOfEventsThreshold: " << NumberOfEventsThreshold << std::endl;
  out << "AttenuationCoefficientThreshold: " << AttenuationCoefficientThreshold << std::endl;
  out << "BeginOfFiberThreshold: " << BeginOfFiberThreshold << std::endl;
  out << "Start Of Snr Level: " << StartOfSnrLevel << std::endl;
  out << "Averaging Scale Factor: " << AveragingScaleFactor << std::endl;
  out << "Level Scale Factor: " << LevelScaleFactor << std::endl;
  for (const auto& entry : SnrInfo) {
    out << "Signal To Noise Ratio Info" << std::endl;
    out << "Number Of Averages: " << static_cast<char>(entry.NumberOfAverages) << std::endl;
    out << "Signal To Noise Ratio: " << static_cast<char>(entry.SignalToNoiseRatio) << std::endl;
  }
  out << "Comment: " << Comment << std::endl;
  out << "Fault Locator Flags: " << FaultLocatorFlags << std::endl;
  for (const auto& event : FaultLocatorEvents) {
    out << "Fault Locator Event" << std::endl;
    out << "Event Type: " << event.EventType << std::endl;
    out << "Pos In Point: " << event.PosInPoint << std::endl;
  }
  out << "Temperature: " << Temperature << std::endl;
  // Prints the narrow texts only; the wide ones are not shown.
  for (const auto& link : WavelengthLinks)
    out << "Wavelength Link: " << link << std::endl;
  out << "FilterLevel: " << FilterLevel << std::endl;
  out << "TYP: " << TraceKind << std::endl;
  out << "LF: " << LinearityFactor << std::endl;
  out << "Xol: " << Xol << std::endl;
  out << "PWM: " << Pwm << std::endl;
  out << "Service Information" << std::endl;
  out << "Valid: " << ServiceInfo.Valid << std::endl;
  out << "Charger Connected: " << ServiceInfo.ChargerConnected << std::endl;
  out << "Battery Voltage: " << ServiceInfo.BatteryVoltage << std::endl;
  out << "Length: " << ServiceInfo.Length << std::endl;
  out << "Total RAM: " << ServiceInfo.TotalRam << std::endl;
  out << "Free RAM: " << ServiceInfo.FreeRam << std::endl;
  out << "Display Brightness: " << ServiceInfo.DisplayBrightness << std::endl;
  out << "Free Flash Disk Space: " << ServiceInfo.FreeFlashDiskSpace << std::endl;
  out << "Reflectograms In Buffer: " << ServiceInfo.ReflectogramsInBuffer << std::endl;
  out << "LDTS: " << CreationTime << std::endl;
  out << "TEMP2: " << Temperature2 << std::endl;
  out << "begLevel: " << BeginLevel << std::endl;
  // hex and the fill character stay set on the stream, so one call covers all the bytes.
  out << "Fingerprint: " << std::hex << std::setfill('0');
  // The width applies to one output only and is set again for each byte. The cast makes the byte
  // print as a number, so 10 comes out as 0a.
  for (uint8_t byte : Fingerprint)
    out << std::setw(2) << static_cast<unsigned>(byte);
  // Without this reset, the integers printed below would come out in hexadecimal.
  out << std::dec << std::setfill(' ') << std::endl;
  out << "Scale: " << Scale << std::endl;
  out << "Pon Enabled: " << PonEnabled << std::endl;
  out << "Splitter Type: " << SplitterType << std::endl;
  out << "Correction[0]: " << Corrections[0] << std::endl;
  out << "Correction[1]: " << Corrections[1] << std::endl;
  out << "dM: " << DM << std::endl;
  for (uint16_t word : UndefinedWords)
    out << "Undefined Word: " << word << std::endl;
  out << "Undefined 4: " << Undefined4 << std::endl;
  // Of the sized records only Value and, for the spans, Type are printed, not Length or Surplus.
  out << "Span Begin Value: " << SpanBegin.Value << std::endl;
  out << "Span Begin Type: " << SpanBegin.Type << std::endl;
  out << "Span End Value: " << SpanEnd.Value << std::endl;
  out << "Span End Type: " << SpanEnd.Type << std::endl;
  out << "IntFiber: " << IntFiber << std::endl;
  out << "Undefined 5: " << Undefined5 << std::endl;
  out << "Pon Extension: " << PonExtension.Value << std::endl;
}

}  // namespace Quendor::Sor
