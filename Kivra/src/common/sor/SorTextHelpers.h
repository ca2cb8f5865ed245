// Fibre types, length units and rounded decimals as the extension shows them.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace Quendor::Sor {

enum LengthUnit : int32_t { Kilometre = 0, Metre = 1, Foot = 2, Kilofoot = 3, Mile = 4 };

// "[G.652]_Conventional_SMF": no blanks, one word.
void writeFiberType(std::ostream& out, uint16_t code);
// The code of a text that starts with "[G."; 0 otherwise, the stream as before.
uint16_t readFiberType(std::istream& in);
// The written form with blanks for underscores: "[G.652] Conventional SMF".
std::string fiberTypeToText(uint16_t code);
uint16_t textToFiberType(const std::string& text);

double kmToUnit(double km, int32_t unit);
std::string getUnitName(int32_t unit);

// Decimals that keep two significant digits of x; 0 keeps one decimal.
int32_t twoDigitDecimals(double x);
// x to p decimals (p may be negative), halves away from zero.
double roundToDecimals(double x, int16_t p);

}  // namespace Quendor::Sor
