// FxdParams: the acquisition, with the point groups the trace arithmetic
// rests on. Times are in units of 100 ps.
#pragma once

#include <array>
#include <vector>

#include "common/sor/SorBlock.h"

namespace Quendor::Sor {

class SorBlockFixedParameters : public SorBlock {
public:
  static constexpr const char* BlockID = "FxdParams";

  SorBlockFixedParameters();

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  // Writes TPW entries of each array (zeros where an array is shorter), so
  // the file always agrees with its own count.
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  int32_t getTotalPoints() const;
  double pointToTime(int32_t point) const;
  double timeToPoint(double time) const;
  // A point position (from timeToPoint) as an index: truncated, saturated to
  // int32's range, NaN past the end. A hostile spacing makes it any double.
  static int32_t pointIndex(double point);
  // 0 when the block holds no pulse width.
  double getPulseWidthAtTime(double time) const;
  std::string getDateTimeText() const;

  // Groups that can be used: TPW when positive, else none.
  int32_t groupCount() const { return TPW > 0 ? TPW : 0; }
  int16_t pulseWidth(int32_t group) const { return entry(PWU, group); }
  int32_t dataSpacing(int32_t group) const { return entry(DS, group); }
  int32_t pointCount(int32_t group) const { return entry(NPPW, group); }

  int16_t BC = 800;
  std::vector<int32_t> DS;
  int32_t GI = 1;
  uint16_t NF = 0;
  uint16_t LT = 200;
  uint16_t RT = 40000;
  uint16_t ET = 3000;
  int32_t DTS;
  std::string UD = "km";
  int16_t AW = 0;
  int32_t AO = 0;
  int32_t AOD = 0;  // from revision 200
  std::vector<int16_t> PWU;
  std::vector<int32_t> NPPW;
  int32_t NAV = 0;
  uint16_t AT = 0;  // from revision 200
  int32_t AR = 0;
  int32_t ARD = 0;  // from revision 200
  int32_t FPO = 0;
  int16_t NFSF = 1000;
  uint16_t PO = 0;
  std::string TT = "ST";        // from revision 200
  std::array<int32_t, 4> WC{};  // from revision 200
  int16_t TPW = 0;

private:
  template <typename T>
  static T entry(const std::vector<T>& array, int32_t index)
  {
    return index >= 0 && static_cast<size_t>(index) < array.size() ? array[static_cast<size_t>(index)] : T{0};
  }
};

}  // namespace Quendor::Sor
