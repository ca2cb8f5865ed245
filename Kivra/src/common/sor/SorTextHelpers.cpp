/*
 * Converts fibre type codes, lengths and decimals for display. Fibre types share one written form:
 * fiberTypeToText produces it, takes it back as a single word and only then swaps underscores for
 * blanks, while readFiberType needs just the number after the prefix.
 */
#include "common/sor/SorTextHelpers.h"

#include <cmath>
#include <sstream>

namespace Quendor::Sor {
namespace {

struct FiberTypeName {
  uint16_t code;
  const char* name;
};

constexpr FiberTypeName kFiberTypeNames[] = {
    {651, "Multi-mode"},
    {652, "Conventional_SMF"},
    {653, "Dispersion_Shifted_SMF"},
    {655, "Non-Zero_Dispersion_Shifted_SMF"},
};

struct UnitRow {
  double factor;  // kilometres to the unit
  const char* name;
};

// Indexed by LengthUnit, so the rows must keep the order of that enum.
constexpr UnitRow kUnits[] = {
    {1.0, "km"}, {1000.0, "mt"}, {3280.84, "ft"}, {3.2808, "kf"}, {0.62138, "mi"},
};

// 10^p sits at index p + 15, so 1e0 is at 15.
constexpr double kPowersOfTen[31] = {
    1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
    1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
};

const char* fiberTypeName(uint16_t code)
{
  for (const auto& row : kFiberTypeNames)
    if (row.code == code)
      return row.name;
  return "Unknown";
}

}  // namespace

void writeFiberType(std::ostream& out, uint16_t code) { out << "[G." << code << "]_" << fiberTypeName(code); }

uint16_t readFiberType(std::istream& in)
{
  char head[3] = {0, 0, 0};
  int got = 0;
  for (; got < 3; ++got) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof())
      break;
    head[got] = static_cast<char>(c);
  }
  if (got == 3 && head[0] == '[' && head[1] == 'G' && head[2] == '.') {
    uint16_t code = 0;
    if (!(in >> code)) {
      // A number too large for 16 bits, such as 70000, fails but still leaves 65535 in code, hence
      // the reset to 0.
      in.clear();
      code = 0;
    }
    // Consumes the rest of the word, such as "]_Conventional_SMF"; in the form with blanks this is
    // only "]".
    std::string rest;
    in >> rest;
    in.clear();
    return code;
  }
  // putback fails on a stream in a failed state, so the state is cleared first; the characters
  // then go back last one first.
  in.clear();
  for (int i = got - 1; i >= 0; --i)
    in.putback(head[i]);
  return 0;
}

std::string fiberTypeToText(uint16_t code)
{
  std::ostringstream written;
  writeFiberType(written, code);
  std::istringstream word(written.str());
  std::string text;
  word >> text;
  for (char& c : text)
    if (c == '_')
      c = ' ';
  return text;
}

uint16_t textToFiberType(const std::string& text)
{
  std::istringstream in(text);
  return readFiberType(in);
}

double kmToUnit(double km, int32_t unit)
{
  if (unit < 0 || unit >= static_cast<int32_t>(std::size(kUnits)))
    return km;
  return km * kUnits[unit].factor;
}

std::string getUnitName(int32_t unit)
{
  if (unit < 0 || unit >= static_cast<int32_t>(std::size(kUnits)))
    return "?";
  return kUnits[unit].name;
}

int32_t twoDigitDecimals(double x)
{
  // log10 of zero (or of a non-number) has no finite value: keep one decimal.
  if (x == 0.0 || !std::isfinite(x))
    return 1;
  // For 0.0123 the floor of the logarithm is -2, giving 3 decimals (0.012); for 1234 it is 3,
  // giving -2, which roundToDecimals turns into 1200.
  return static_cast<int32_t>(1 - std::floor(std::log10(std::fabs(x))));
}

double roundToDecimals(double x, int16_t p)
{
  const double b = (p >= -15 && p <= 15) ? kPowersOfTen[p + 15] : std::pow(10.0, p);
  // The sign picks the direction: with p = 0, 2.5 becomes floor(3.0) = 3 and -2.5 becomes
  // ceil(-3.0) = -3.
  if (b * x > 0)
    return std::floor(b * x + 0.5) / b;
  return std::ceil(b * x - 0.5) / b;
}

}  // namespace Quendor::Sor
