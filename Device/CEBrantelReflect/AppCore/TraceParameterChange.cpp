/*
 * Lets the user edit one fixed parameter of a trace: the stored integer is scaled for display,
 * offered through the replaceable prompts, and written back by a setter only if it really changed.
 */
#include "appcore/TraceParameterChange.h"

#include "analysis/LinkTotals.h"
#include "appcore/EqualWithTolerance.h"
#include "appcore/TraceEditPrompts.h"
#include "sor/TSorData.h"

namespace {

struct ParameterRow {
  const char16_t* prompt;
  int8_t digits;
  double minimum;
  double maximum;
  // A tenth of the last digit offered, so an edit of one step counts as a change but rounding
  // noise does not.
  double tolerance;
};

constexpr ParameterRow kBackscatter{u"BC = ", 1, -90.0, -40.0, 0.01};
constexpr ParameterRow kRefractiveIndex{u"n = ", 5, 1.0, 2.0, 0.000001};

template <typename Apply>
ParameterChange Change(const ParameterRow& row, double current, Apply apply)
{
  const std::optional<double> entered =
      GetTraceEditPrompts().changeValue(CString(row.prompt), current, row.digits, row.minimum, row.maximum);
  if (!entered || IsEqualWithTolerance(*entered, current, row.tolerance))
    return {false, current};
  apply(*entered);
  return {true, *entered};
}

}  // namespace

ParameterChange ChangeBackscatterCoefficient(TSorData& data)
{
  // Stored as positive tenths: BC 800 is shown as -80.0.
  const double current = -data.FixedParameters->BC * 0.1;
  return Change(kBackscatter, current, [&](double value) { SetBackscatterCoefficient(data, value); });
}

ParameterChange ChangeRefractiveIndex(TSorData& data)
{
  // Stored in steps of 0.00001: GI 146800 is shown as 1.468.
  const double current = data.FixedParameters->GI * 0.00001;
  return Change(kRefractiveIndex, current, [&](double value) { SetGroupIndex(data, value); });
}
