/*
 * Small decisions for the trace view: a measurement's name without its wavelength, the next trace
 * to step to, whether a trace has real events, a regime's key bitmap, and live mode restarts. The
 * free functions work from their arguments alone. CLiveModeRestart carries its restart count from
 * call to call.
 */
#include "traceview/TraceViewRules.h"

#include <map>

#include "appcore/AppResources.h"
#include "appcore/RefList.h"
#include "devui/FatalAssertion.h"
#include "sor/TSorData.h"

namespace {
constexpr const char* kAssertSource = "TraceViewDialog";

bool IsDelimiter(char16_t c)
{
  // Characters from 0x80 up count as letters, so a non-Latin ending of a name is kept.
  const bool letterOrDigit =
      (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
  return !letterOrDigit;
}
}  // namespace

CString MeasurementBaseName(const CString& name, int wavelength)
{
  CString suffix;
  suffix.Format(u"%d", wavelength);
  const int nameLength = name.GetLength();
  const int suffixLength = suffix.GetLength();
  if (nameLength < suffixLength || name.Right(suffixLength) != suffix)
    return name;
  CString base = name.Left(nameLength - suffixLength);
  // At most one delimiter goes: with 1310, "Line_1310" gives "Line" and "Line__1310" gives
  // "Line_".
  if (!base.IsEmpty() && IsDelimiter(base[base.GetLength() - 1]))
    base = base.Left(base.GetLength() - 1);
  return base;
}

int NextVisibleTrace(const CRefList& list)
{
  const int count = list.GetRefCount();
  const int active = list.GetActiveIndex();
  for (int i = active + 1; i < count; ++i)
    if (list.GetRef(i).IsVisible())
      return i;
  // Wraps round to the traces before the active one, which is itself never returned.
  for (int i = 0; i < active && i < count; ++i)
    if (list.GetRef(i).IsVisible())
      return i;
  return -1;
}

bool TraceHasRealEvents(const TSorData& data)
{
  if (data.KeyEvents == nullptr || data.KeyEvents->Events.Count() < 2)
    return false;
  if (data.KeyEvents->Events.Count() > 2)
    return true;
  const TSorBlockKeyEvents1E& first = *data.KeyEvents->Events.At(0);
  const TSorBlockKeyEvents1E& second = *data.KeyEvents->Events.At(1);
  // Two events are real unless the first's ML2 and ML3 and the second's ML0 and ML1 all coincide.
  return !(first.ML2 == first.ML3 && first.ML3 == second.ML0 && second.ML0 == second.ML1);
}

UINT RegimeKeyBitmap(int regime)
{
  static const std::map<int, UINT> map = {{1, ID_TV_REGIME_2PT},
                                          {2, ID_TV_REGIME_LSA},
                                          {3, ID_TV_REGIME_SPLICE},
                                          {4, ID_TV_REGIME_REFLECTION},
                                          {5, ID_TV_REGIME_ORL}};
  // clang-format off
  FATAL_ASSERT_TEXT(map.find(regime) != map.end(), "map.find(tracePlotCtrl->GetRegime() ) != map.end()");
  // clang-format on
  return map.at(regime);
}

bool CLiveModeRestart::TakeRestart()
{
  // The refusal also clears the count, so a later call starts a new row.
  if (restartsInRow >= kMaxRestartsInRow) {
    restartsInRow = 0;
    return false;
  }
  ++restartsInRow;
  return true;
}

int CLiveModeRestart::TraceToReplace(const CRefList& list) const
{
  const int count = list.GetRefCount();
  if (count == 0 || failedRun < 0)
    return -1;
  // Only the last trace is compared; a match further up the list still gives -1.
  return list.GetRef(count - 1).groupId == failedRun ? count - 1 : -1;
}
