/*
 * Prints a heading, a row for each key event and a closing line of totals. The trace must have its
 * KeyEvents block.
 */
#include "EventTablePrinter.h"

#include "analysis/TraceAccess.h"

void PrintEventTable(const TSorData& trace, FILE* out)
{
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  std::fprintf(out, "%3s %10s %8s %9s %8s %-6s %s\n", "N", "km", "loss dB", "refl dB", "dB/km", "code", "comment");
  for (int32_t i = 0; i < k.Events.Count(); ++i) {
    const TSorBlockKeyEvents1E& e = *k.Events.At(i);
    // A saturated peak's reflectance is a lower bound.
    char reflectance[32];
    // Formatted apart so that the mark and number share one column: code "2..." with ER -14500
    // gives ">-14.500".
    std::snprintf(reflectance, sizeof reflectance, "%s%.3f", e.EC.c_str()[0] == '2' ? ">" : "", e.ER * 0.001);
    std::fprintf(out, "%3d %10.4f %8.3f %9s %8.3f %-6s %s\n", e.EN, trace.TimeToDistance(e.EPT), GetLoss(e),
                 reflectance, e.ACI * 0.001, e.EC.c_str(), e.CMT.c_str());
  }
  std::fprintf(out, "end-to-end loss %.3f dB, ORL %.3f dB\n", k.EEL * 0.001, k.ORL * 0.001);
}
