#include "PointsTable.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "CsvFile.h"
#include "CsvFormatters.h"
#include "HeaderTable.h"
#include "sor/TSorData.h"

namespace {

// The texts of the levels met so far. A trace's levels come from 16-bit
// raw points, so most of them repeat: a level's text is printed once and
// then taken from a table that holds, for each slot, the last level (its
// bits) that fell there.
class LevelTexts {
public:
  explicit LevelTexts(size_t points)
  {
    size_t slots = 1024;
    while (slots < points / 4 && slots < MaxSlots)
      slots *= 2;
    slots_.resize(slots);
    shift_ = 32 - std::countr_zero(slots);
  }

  std::string_view Of(float level)
  {
    const uint32_t bits = std::bit_cast<uint32_t>(level);
    Slot& slot = slots_[(bits * 2654435761u) >> shift_];
    if (slot.length == 0 || slot.bits != bits) {
      const size_t length = FixedText(level, 3, printed_);
      // Only short texts are kept; a long one is printed each time.
      if (length > sizeof slot.text)
        return std::string_view(printed_, length);
      std::memcpy(slot.text, printed_, length);
      slot.length = static_cast<uint8_t>(length);
      slot.bits = bits;
    }
    return std::string_view(slot.text, slot.length);
  }

private:
  static constexpr size_t MaxSlots = size_t{1} << 14;
  struct Slot {
    uint32_t bits = 0;
    uint8_t length = 0;  // 0: empty
    char text[11] = {};
  };
  std::vector<Slot> slots_;
  int shift_ = 0;
  char printed_[FixedTextRoom];
};

}  // namespace

void AddPointRows(CsvFile& table, const TSorData& trace)
{
  table.AddPair("[km]", "[dB]");
  const TSorBlockDataPoints& points = *trace.DataPoints;
  // "12.34567" and "-12.345": about eight bytes a cell.
  table.Reserve(static_cast<size_t>(points.GetPointsCount()), 8);
  LevelTexts levels(static_cast<size_t>(points.GetPointsCount()));
  ForEachPointDistance(trace, [&](int32_t i, double d) {
    // Points before the user offset (and distances that are no number).
    if (!(d >= 0.0))
      return;
    table.AddFixedPair(d, 5, levels.Of(points.GetLevel(i)));
  });
}
