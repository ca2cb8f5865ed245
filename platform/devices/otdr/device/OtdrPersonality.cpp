/*
 * Builds and checks the description of one simulated instrument. ParseOtdrPersonality starts from
 * the built-in default and lets each key=value line override a field, then checks the finished
 * link, firmware and unit texts; LoadOtdrPersonality reads a file and passes its folder along for
 * relative link files. Parsing works on a local copy, so the caller's object changes only on
 * success, and the first problem found ends it with an error text.
 */
#include "otdr/device/OtdrPersonality.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Lines joined as the instrument's ini texts are.
std::string JoinLines(std::initializer_list<const char*> lines)
{
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string Trim(const std::string& s)
{
  // A string of blanks alone has no first character to keep, so it comes back empty.
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos)
    return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool ParseLong(const std::string& v, long long lo, long long hi, long long& out)
{
  if (v.empty())
    return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the radix: "0x21" gives 33, but a leading zero means octal, so
  // "010" gives 8.
  long long x = std::strtoll(v.c_str(), &end, 0);
  if (*end != '\0' || x < lo || x > hi)
    return false;
  out = x;
  return true;
}

bool ParseDouble(const std::string& v, double& out)
{
  if (v.empty())
    return false;
  char* end = nullptr;
  // The number is stored even when trailing text makes the result false, so a caller must not use
  // it after a failure.
  out = std::strtod(v.c_str(), &end);
  return *end == '\0';
}

template <typename T>
bool SetInt(const std::string& v, long long lo, long long hi, T& field)
{
  // The range is checked in 64 bits before the cast, so the value is not cut as long as the
  // caller's limits fit the field's type.
  long long x = 0;
  if (!ParseLong(v, lo, hi, x))
    return false;
  field = static_cast<T>(x);
  return true;
}

bool ReadFile(const std::string& path, std::string& out)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

// Codes up to 101 give level 0, 102 to 106 level 1, 107 alone level 2 and 108 upwards level 3.
int OtdrPersonality::ProtocolLevel() const
{
  if (codeByte <= 101)
    return 0;
  if (codeByte <= 106)
    return 1;
  if (codeByte == 107)
    return 2;
  return 3;
}

OtdrPersonality DefaultOtdrPersonality()
{
  // The other fields keep their member initialisers; only the three texts are filled in here. The
  // "$" that ends the firmware text has no line break after it.
  OtdrPersonality p;
  p.firmwareText = JoinLines({"MFID=OR-720", "SN=SIM0042", "SR=1.0", "TS=0", "OVL=2", "Dly=232"}) + "$";
  p.unitText = JoinLines({"MFID=OR-720", "MN=720", "[Unit]", "SN=SIM", "ID=SM-1.55", "OMSN=0042", "TL=1", "[SM-1.55]",
                          "FB=SM", "NW=1550", "AW=1550", "P1=2.0", "Tmax=20000"});
  p.linkText = JoinLines({"link name=sim-8km", "front reflectance=-45",
                          "fibre length=8000 attenuation=0.19 index=1.4682", "end reflectance=-14"});
  return p;
}

bool ParseOtdrPersonality(const std::string& text, const std::string& folder, OtdrPersonality& out, std::string& error)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  // Each flag tells whether the file has already replaced that default; until then the built-in
  // text or laser set stands.
  bool firmwareSet = false, unitSet = false, linkSet = false, lasersSet = false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#')
      continue;
    // The split is at the first '=', so "unit=SN=SIM" gives the key "unit" and the value "SN=SIM".
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      error = "line " + std::to_string(number) + ": no '='";
      return false;
    }
    std::string key = Trim(t.substr(0, eq));
    // Text lines keep their blanks after the '='.
    std::string raw = line.substr(line.find('=') + 1);
    if (!raw.empty() && raw.back() == '\r')
      raw.pop_back();
    std::string v = Trim(raw);
    bool ok = true;
    // The branches only set ok, and a bad value is reported once after the chain. The clock must
    // be above zero because TickNs divides by it: 80 gives 2000 / 80 = 25 ns.
    if (key == "name")
      p.name = v;
    else if (key == "model")
      ok = SetInt(v, 0, 65535, p.model);
    else if (key == "type")
      ok = SetInt(v, 0, 255, p.typeByte);
    else if (key == "code")
      ok = SetInt(v, 0, 255, p.codeByte);
    else if (key == "clock")
      ok = ParseDouble(v, p.clock) && p.clock > 0.0 && p.clock < 256.0;
    else if (key == "serial")
      ok = SetInt(v, 0, 65535, p.serialWord);
    else if (key == "word3")
      ok = SetInt(v, 0, 65535, p.thirdWord);
    else if (key == "word4")
      ok = SetInt(v, 0, 16383, p.fourthWord);
    else if (key == "month")
      ok = SetInt(v, 0, 255, p.monthCount);
    else if (key == "day")
      ok = SetInt(v, 0, 255, p.day);
    else if (key == "months2000")
      ok = SetInt(v, 0, 65535, p.monthsSince2000);
    else if (key == "linkcode")
      ok = SetInt(v, 0, 255, p.linkCode);
    else if (key == "plan")
      ok = SetInt(v, 0, 16383 - 44, p.planAddress);
    else if (key == "fullscale")
      ok = SetInt(v, 1, 65535, p.fullScale);
    else if (key == "dark")
      ok = ParseDouble(v, p.darkZeroRatio) && p.darkZeroRatio >= 0 && p.darkZeroRatio < 1;
    else if (key == "noise")
      ok = ParseDouble(v, p.noiseCodes) && p.noiseCodes >= 0;
    else if (key == "gain")
      ok = ParseDouble(v, p.mainGain) && p.mainGain > 0;
    else if (key == "lowgain")
      ok = ParseDouble(v, p.lowGainFactor) && p.lowGainFactor > 0;
    else if (key == "lowpower")
      ok = ParseDouble(v, p.lowPowerFactor) && p.lowPowerFactor > 0;
    else if (key == "delay")
      ok = ParseDouble(v, p.delayNs);
    else if (key == "apd")
      ok = SetInt(v, 0, 1, p.apd);
    else if (key == "thermostat")
      ok = SetInt(v, 0, 2, p.thermostat);
    else if (key == "temperature")
      ok = ParseDouble(v, p.temperatureC);
    else if (key == "offset21")
      ok = SetInt(v, -32768, 32767, p.offset21);
    else if (key == "offset16")
      ok = SetInt(v, -32768, 32767, p.offset16);
    else if (key == "channel22")
      ok = SetInt(v, 0, 65535, p.channel22);
    else if (key == "portfullscale")
      ok = ParseDouble(v, p.portFullScaleDbm);
    else if (key == "vfl")
      ok = SetInt(v, 0, 15, p.vflSource);
    else if (key == "cooler")
      ok = ParseDouble(v, p.coolerDrive) && p.coolerDrive > 0.01 && p.coolerDrive < 4.3;
    else if (key == "coolertime")
      ok = ParseDouble(v, p.coolerTimeMs) && p.coolerTimeMs > 0;
    else if (key == "channel23")
      ok = SetInt(v, 0, 65535, p.channel23);
    else if (key == "seed")
      ok = SetInt(v, 0, (1ll << 62), p.seed);
    else if (key == "firmware") {
      // Only the first firmware line clears the default, so later ones append to the file's own
      // text. A lone "$" is added without a line break, as in the default.
      if (!firmwareSet)
        p.firmwareText.clear();
      firmwareSet = true;
      p.firmwareText += v == "$" ? std::string("$") : v + "\r\n";
    } else if (key == "unit") {
      if (!unitSet)
        p.unitText.clear();
      unitSet = true;
      p.unitText += v + "\r\n";
    } else if (key == "link") {
      if (!linkSet)
        p.linkText.clear();
      linkSet = true;
      p.linkText += v + "\n";
    } else if (key == "linkfile") {
      // A path that starts with '/' is used as it stands; others are taken from the personality's
      // folder, if one was given.
      std::string path = (!v.empty() && v[0] != '/' && !folder.empty()) ? folder + "/" + v : v;
      std::string body;
      if (!ReadFile(path, body)) {
        error = "line " + std::to_string(number) + ": cannot read " + path;
        return false;
      }
      // The file replaces any link text gathered so far, while link lines that follow it append to
      // its content because linkSet is now true.
      p.linkText = body;
      linkSet = true;
    } else if (key == "laser") {
      OtdrLaserSpec laser;
      size_t comma = v.find(',');
      ok = comma != std::string::npos && SetInt(Trim(v.substr(0, comma)), 1, 9999, laser.wavelengthNm) &&
           ParseDouble(Trim(v.substr(comma + 1)), laser.launchDb);
      // The default laser set is dropped only once a laser line has parsed, so "laser=1310,-2.5"
      // as the first one leaves a list of exactly that laser.
      if (ok) {
        if (!lasersSet)
          p.lasers.clear();
        lasersSet = true;
        p.lasers.push_back(laser);
      }
    } else {
      error = "line " + std::to_string(number) + ": unknown key " + key;
      return false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": bad value for " + key;
      return false;
    }
  }
  // The parse is only a check: the personality keeps the text, and the parsed link is discarded.
  LinkDescription link;
  std::string linkError;
  if (!ParseLinkDescription(p.linkText, link, linkError)) {
    error = "link: " + linkError;
    return false;
  }
  if (p.firmwareText.size() > 511) {
    error = "firmware text too long";
    return false;
  }
  // The limit depends on the code byte, so it is worked out after the loop, when a code key on any
  // line has taken effect.
  size_t limit = p.ProtocolLevel() == 2 ? 508 : 2044;
  if (p.unitText.size() > limit) {
    error = "unit text longer than " + std::to_string(limit) + " bytes";
    return false;
  }
  out = p;
  return true;
}

bool LoadOtdrPersonality(const std::string& path, OtdrPersonality& out, std::string& error)
{
  std::string text;
  if (!ReadFile(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  // A bare file name has no slash, so its relative link files are looked up in the current folder
  // ".".
  size_t slash = path.find_last_of('/');
  return ParseOtdrPersonality(text, slash == std::string::npos ? "." : path.substr(0, slash), out, error);
}

uint16_t Crc16Xmodem(const uint8_t* data, size_t size)
{
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // Each byte enters at the top of the register and is shifted out bit by bit. For the single
    // byte 0x01 the register starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth
    // drops the top bit and leaves 0x1021. Empty data gives 0.
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}
