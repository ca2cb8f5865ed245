// A trace that carries every block the model knows, maker blocks and an
// unknown block included, with values in every list: the fixture that the
// tests, the fuzz corpus and the dump check share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sor/TSorData.h"

// Fills a TSorData in memory block by block and hands it to the caller as a unique_ptr. The
// standard blocks come first, then the samples and the levels computed from them, then the unknown
// block, the maker and monitoring blocks, and last the embedded items, one of which holds a
// second, smaller trace. Totals such as TNKE and TNL are set by hand beside the lists they count,
// so a longer list needs its total changed too. The argument points feeds the fixed parameters,
// the samples and the maker's GroupIndices, which must agree.
inline std::unique_ptr<TSorData> SorTestFullTrace(int32_t points = 64)
{
  auto trace = std::make_unique<TSorData>();
  TSorBlockGeneralParameters& general = *trace->GeneralParameters;
  general.CID = "CABLE-7";
  general.FID = "F12";
  general.NW = 1550;
  general.OL = "North hall";
  general.TL = "South hall";
  general.OP = "Operator A";
  general.CMT = "all blocks";

  TSorBlockSupplierParameters& supplier = *trace->SupplierParameters;
  supplier.SN = "Brantel";
  supplier.MFID = "VEQ-100";
  supplier.OTDR = "1234";
  supplier.OMSN = "OM-77";
  supplier.SR = "2.4.1";
  supplier.OT = "4.2[007]";

  TSorBlockFixedParameters& fixed = *trace->FixedParameters;
  fixed.DTS = 1700000000;
  fixed.AW = 15500;
  // The count is set before entry 0 of PWU, DS and NPPW is written; keep this order.
  fixed.SetPulseWidthsCount(1);
  fixed.PWU[0] = 100;
  fixed.DS[0] = 100000;  // 1 ns per point
  fixed.NPPW[0] = points;
  fixed.GI = 146800;
  fixed.NAV = 4096;

  // The first event gets EN 1, EPT 100 and EL 120, the second EN 2, EPT 200 and EL 121, so the two
  // differ in every field but ER.
  for (int32_t i = 0; i < 2; ++i) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = static_cast<int16_t>(i + 1);
    event->EPT = 100 * (i + 1);
    event->EL = static_cast<int16_t>(120 + i);
    event->ER = -45000;
    event->EC = i == 0 ? "1F9999" : "2E9999";
    trace->KeyEvents->Events.Add(event);
  }
  trace->KeyEvents->TNKE = 2;
  trace->KeyEvents->EEL = 2400;

  auto* landmark = new TSorBlockLinkParamLandmark();
  landmark->LMN = 1;
  landmark->REN = 2;
  landmark->LML = 200;
  landmark->CMT = "manhole";
  trace->LinkParameters->Landmarks.Add(landmark);
  trace->LinkParameters->TNL = 1;

  TSorBlockDataPoints1SF* group = trace->DataPoints->FirstGroup();
  group->Points.resize(static_cast<size_t>(points));
  // Sample i is 1000 + 250 * i, so the default 64 points end at 16750. From i = 259 on the cast
  // wraps past 65535: 65750 becomes 214.
  for (int32_t i = 0; i < points; ++i)
    group->Points[static_cast<size_t>(i)] = static_cast<uint16_t>(1000 + 250 * i);
  // The levels come from the samples, so this call has to follow the loop above.
  trace->DataPoints->ComputeLevels();

  auto* unknown = new TSorBlockSpecial("VendorInfo", 207, 0);
  // The raw block holds its identifier and its bytes.
  for (char c : std::string("VendorInfo"))
    unknown->Data.push_back(static_cast<uint8_t>(c));
  unknown->Data.push_back(0);
  // The bytes run from 3 to 11 * 17 + 3 = 190, so none of them wraps.
  for (uint8_t b = 0; b < 12; ++b)
    unknown->Data.push_back(static_cast<uint8_t>(b * 17 + 3));
  // Taken only after the last push_back: 10 characters, the NUL and 12 bytes make 23.
  unknown->Size = static_cast<int32_t>(unknown->Data.size());
  trace->UnknownBlocks.Add(unknown);

  auto* section = new TSorBlockZRVEvents1E();
  section->EC = "DU9999";
  section->LMT = "LS";
  section->ML0 = 100;
  section->ML1 = 200;
  section->CMT = "section";
  section->dCT = 3;
  trace->ZRVEvents->Add(section);

  TSorBlockZRVParameters& maker = *trace->ZRVParameters;
  maker.ATP0 = 500;
  maker.GroupIndices = {{146800, points}};
  maker.MC = {6000, 3000, 1000};
  maker.NoiseSteps = {{4, -1}, {8, 2}};
  maker.COMM = "maker comment";
  maker.TypedPoints = {{1, 10}};
  maker.TEMP = 296;
  // The text count precedes the writes to Names[0] and Names[1].
  maker.SetTextCount(2);
  maker.Names[0] = "first";
  maker.Names[1] = "second";
  maker.TEMP2 = 29615;
  maker.begLevel = -120;
  maker.Service.Valid = 1;
  maker.Service.BatteryVoltage = 3900;
  maker.LDTS = 1700000000;
  maker.SpanBegin.Value = 10;
  maker.SpanEnd.Value = 50;

  TSorBlockRFTSParameters& monitoring = *trace->RFTSParameters;
  monitoring.ActiveLevel = 0;
  auto* level = new TRFTSLevel();
  level->Enabled = 1;
  level->LevelName = "Minor";
  level->Thresholds.Thresholds[0].AbsoluteThreshold = 500;
  // Both inserts are given level->Thresholds, so the 500 above has to be set before them.
  level->InsertEventThresholds(level->Thresholds, 0);
  level->InsertEventThresholds(level->Thresholds, 1);
  level->ExtraThreshold.RelativeThreshold = 300;
  monitoring.AddLevel(level);
  auto* parameter = new TRFTSUniversalParameter();
  parameter->Name = "NoLinkDistance";
  parameter->Value = 15;
  parameter->Scale = 10;
  monitoring.AddParameter(parameter);

  TSorBlockRFTSEvents& result = *trace->RFTSEvents;
  result.BaseSorName = "base.sor";
  result.LevelName = "Minor";
  result.MonitorVersion = "1.0";
  result.Flags = 4;
  // The values 6 and 1 share no bit, which keeps the two events' flags apart in a comparison.
  for (uint16_t flags : {6, 1}) {
    auto* event = new TSorBlockRFTSEvents1E();
    event->Flags = flags;
    event->Deviations[0].Deviation = 77;
    result.Add(event);
  }
  result.MonitorResult = 10003;

  // A nested reference trace, monitoring events and raw bytes.
  auto reference = std::make_unique<TSorData>();
  reference->GeneralParameters->CMT = "reference";
  reference->FixedParameters->SetPulseWidthsCount(1);
  reference->FixedParameters->PWU[0] = 100;
  reference->FixedParameters->DS[0] = 100000;
  reference->FixedParameters->NPPW[0] = 4;
  // Four samples, to match NPPW[0] = 4 above.
  reference->DataPoints->FirstGroup()->Points = {1000, 2000, 3000, 4000};
  reference->DataPoints->ComputeLevels();
  // As a read trace holds them.
  reference->BuildLinearPoints();
  auto* nested = new TEmbData1E();
  nested->ID = "ref";
  nested->Description = "SOR";
  // The move leaves reference empty, so whatever the nested trace needs must be filled in before
  // this line.
  nested->TakeNestedTrace(std::move(reference));
  trace->EmbData->Add(nested);
  auto* events = new TEmbData1E();
  events->ID = "last";
  events->Description = "RFTSEVENTS";
  result.RevisionNo = 204;
  // Takes the monitoring block of the outer trace itself, so its events, result and revision are
  // all set by now.
  events->SetRFTSEvents(&result);
  trace->EmbData->Add(events);
  auto* raw = new TEmbData1E();
  raw->ID = "afc";
  raw->Description = "AFC";
  const std::vector<uint8_t> bytes = {1, 2, 3, 0xFE};
  raw->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  trace->EmbData->Add(raw);
  trace->BuildLinearPoints();
  return trace;
}
