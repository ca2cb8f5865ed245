/*
 * Turns a text of "word key=value" lines into a LinkDescription ready for the simulation.
 * LoadLinkDescription reads the file and passes its text to ParseLinkDescription, which splits
 * each line and hands it to one Parser that checks the word and its keys and stores the values
 * straight in the result. Checks across lines, defaults that depend on the wavelength and
 * conversions from metres to ns wait for Parser::Finish, which must run once, after the last line.
 * The first error stops the parse with a message and leaves the result partly filled.
 */
#include "otdr/LinkDescription.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Fibre defaults by wavelength: typical single-mode values.
struct FibreDefaults {
  double wavelengthNm;
  double attenuationDbPerKm;
  double backscatterDb;
  double groupIndex;
};

constexpr FibreDefaults FibreDefaultsTable[] = {
    {850.0, 2.5, -70.0, 1.4750},   {1310.0, 0.33, -79.4, 1.4677}, {1490.0, 0.21, -81.0, 1.4680},
    {1550.0, 0.19, -81.7, 1.4682}, {1625.0, 0.22, -82.5, 1.4686},
};

// Picks the entry nearest in wavelength. The comparison is strict, so a tie keeps the earlier
// entry: 1400 nm is 90 nm from both 1310 and 1490 and gets the values of 1310.
const FibreDefaults& DefaultsFor(double wavelengthNm)
{
  const FibreDefaults* best = &FibreDefaultsTable[0];
  for (const FibreDefaults& d : FibreDefaultsTable)
    if (std::fabs(d.wavelengthNm - wavelengthNm) < std::fabs(best->wavelengthNm - wavelengthNm))
      best = &d;
  return *best;
}

// Accepts only a text that is a finite number to its last character, so "1.5x" and "inf" fail.
// "nan" has to fail too, because NaN marks a fibre property that was not given. The value may be
// overwritten even when the result is false.
bool ParseNumber(const std::string& text, double& value)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Which keys each word takes; link items build the fibre itself.
struct WordKeys {
  const char* word;
  bool linkItem;
  // Slots beyond the listed keys are null, and IsAllowed skips them. The acquisition entry fills
  // 19 of the 20, so the array must grow with a second new key there.
  const char* keys[20];
};

constexpr WordKeys AllowedKeys[] = {
    {"link", false, {"name", "ghosts", "index"}},
    {"acquisition",
     false,
     {"wavelength", "pulse", "spacing", "range", "averages", "launch", "power", "noise", "dark", "bandwidth",
      "saturation", "recovery", "recovery-time", "codes", "seed", "ripple", "ripple-length", "wander",
      "wander-length"}},
    {"file", false, {"user-offset", "floor-points", "floor-code", "loss-threshold"}},
    {"front", false, {"reflectance"}},
    {"fibre", true, {"length", "attenuation", "backscatter", "index"}},
    {"splice", true, {"loss"}},
    {"connector", true, {"loss", "reflectance"}},
    {"mechanical", true, {"loss", "reflectance"}},
    {"bend", true, {"loss"}},
    {"end", true, {"reflectance"}},
    {"break", true, {"reflectance"}},
};

const WordKeys* FindWord(const std::string& word)
{
  for (const WordKeys& w : AllowedKeys)
    if (word == w.word)
      return &w;
  return nullptr;
}

bool IsAllowed(const WordKeys& w, const std::string& key)
{
  for (const char* k : w.keys)
    if (k != nullptr && key == k)
      return true;
  return false;
}

// A fibre property not given in the file.
constexpr double Unset = std::numeric_limits<double>::quiet_NaN();

// Writes into the caller's LinkDescription as it goes, which must therefore outlive the parser.
// The flags carry what earlier lines have said to the checks of later lines and of Finish.
class Parser {
public:
  explicit Parser(LinkDescription& out) : out_(out) {}

  bool Line(const DescriptionLine& line, std::string& error);
  bool Finish(std::string& error);

private:
  bool Number(const DescriptionLine& line, const char* key, double& value, std::string& error);
  bool Reflectance(const DescriptionLine& line, double& value, std::string& error);
  bool Acquisition(const DescriptionLine& line, std::string& error);
  bool File(const DescriptionLine& line, std::string& error);
  bool Event(const DescriptionLine& line, LinkEventKind kind, std::string& error);

  LinkDescription& out_;
  // An end makes any later link item an error, while a break lets later ones pass unused; either
  // one satisfies Finish.
  bool ended_ = false;
  bool broken_ = false;
  // Kept as flags because launch and power may stand on different acquisition lines, and only
  // Finish can tell that both were given.
  bool haveLaunch_ = false;
  bool havePower_ = false;
  bool haveSection_ = false;
  bool pendingEvent_ = false;  // the last section's end holds an event already
};

// A missing key counts as success and leaves the value alone. That keeps defaults, and lets a
// second line of the same word change only the keys it names.
bool Parser::Number(const DescriptionLine& line, const char* key, double& value, std::string& error)
{
  const std::string* text = line.Find(key);
  if (text == nullptr)
    return true;
  if (!ParseNumber(*text, value)) {
    error = std::string("'") + key + "' is not a number: '" + *text + "'";
    return false;
  }
  return true;
}

// Unlike Number, a missing key here sets the value to NoReflection, so a front line without a
// reflectance clears one given earlier.
bool Parser::Reflectance(const DescriptionLine& line, double& value, std::string& error)
{
  const std::string* text = line.Find("reflectance");
  if (text == nullptr || *text == "none") {
    value = NoReflection;
    return true;
  }
  if (!Number(line, "reflectance", value, error))
    return false;
  if (value > 0.0) {
    error = "a reflectance is at most 0 dB";
    return false;
  }
  return true;
}

bool Parser::Acquisition(const DescriptionLine& line, std::string& error)
{
  OtdrAcquisition& a = out_.acquisition;
  // Whole numbers are read as doubles first, so that a fraction or a value beyond int32_t is still
  // visible to the checks before the casts below.
  double averages = a.averages;
  double codes = a.converterCodes;
  if (!Number(line, "wavelength", a.wavelengthNm, error) || !Number(line, "pulse", a.pulseWidthNs, error) ||
      !Number(line, "spacing", out_.spacingM, error) || !Number(line, "range", out_.rangeM, error) ||
      !Number(line, "averages", averages, error) || !Number(line, "launch", out_.launchLevelDb, error) ||
      !Number(line, "power", a.pulsePower, error) || !Number(line, "noise", a.noiseSigma, error) ||
      !Number(line, "dark", a.darkLevel, error) || !Number(line, "bandwidth", a.bandwidthMHz, error) ||
      !Number(line, "saturation", a.saturation, error) || !Number(line, "recovery", a.recoveryAmplitude, error) ||
      !Number(line, "recovery-time", a.recoveryTimeNs, error) || !Number(line, "codes", codes, error) ||
      !Number(line, "ripple", out_.rippleDb, error) || !Number(line, "ripple-length", out_.rippleLengthM, error) ||
      !Number(line, "wander", out_.wanderDb, error) || !Number(line, "wander-length", out_.wanderLengthM, error))
    return false;
  if (out_.rippleDb < 0.0 || out_.rippleDb > 3.0 || out_.wanderDb < 0.0 || out_.wanderDb > 3.0) {
    error = "ripple and wander are 0 to 3 dB";
    return false;
  }
  if (out_.rippleLengthM < 0.0 || out_.rippleLengthM > 1e5 || out_.wanderLengthM < 0.0 || out_.wanderLengthM > 1e5) {
    error = "ripple-length and wander-length are 0 to 100000 m";
    return false;
  }
  haveLaunch_ = haveLaunch_ || line.Find("launch") != nullptr;
  havePower_ = havePower_ || line.Find("power") != nullptr;
  if (averages < 1 || averages > 16777216 || averages != std::floor(averages)) {
    error = "averages must be a whole number from 1 to 16777216";
    return false;
  }
  if (codes < 1 || codes > 65535 || codes != std::floor(codes)) {
    error = "codes must be a whole number from 1 to 65535";
    return false;
  }
  // The seed bypasses Number because a double holds whole numbers exactly only up to 2^53.
  // strtoull accepts a minus sign and wraps the value round, hence the test of the first
  // character; errno reports a number above 64 bits.
  if (const std::string* text = line.Find("seed")) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = std::strtoull(text->c_str(), &end, 10);
    if (text->empty() || errno != 0 || end != text->c_str() + text->size() || (*text)[0] == '-') {
      error = "seed must be a whole number";
      return false;
    }
    a.seed = seed;
  }
  a.averages = static_cast<int32_t>(averages);
  a.converterCodes = static_cast<int32_t>(codes);
  return true;
}

bool Parser::File(const DescriptionLine& line, std::string& error)
{
  double points = out_.flatFloorPoints;
  double code = out_.flatFloorCode;
  if (!Number(line, "user-offset", out_.userOffsetM, error) || !Number(line, "floor-points", points, error) ||
      !Number(line, "floor-code", code, error) || !Number(line, "loss-threshold", out_.lossThresholdDb, error))
    return false;
  // The limit applies only when the line gives the key, so the default threshold is not held to
  // it.
  if (line.Find("loss-threshold") != nullptr && !(out_.lossThresholdDb >= 0.0 && out_.lossThresholdDb <= 65.535)) {
    error = "loss-threshold is 0 to 65.535 dB";
    return false;
  }
  if (out_.userOffsetM < 0.0 || out_.userOffsetM > 1e6) {
    error = "user-offset is 0 to 1000000 m";
    return false;
  }
  if (points < 0 || points > 1000000 || points != std::floor(points)) {
    error = "floor-points must be a whole number from 0 to 1000000";
    return false;
  }
  if (code < 0 || code > 65535 || code != std::floor(code)) {
    error = "floor-code must be a whole number from 0 to 65535";
    return false;
  }
  out_.flatFloorPoints = static_cast<int32_t>(points);
  out_.flatFloorCode = static_cast<int32_t>(code);
  return true;
}

// Closes the most recent fibre section with this event. Words that take no loss or no reflectance
// keep 0 dB and NoReflection, since Line has already refused those keys.
bool Parser::Event(const DescriptionLine& line, LinkEventKind kind, std::string& error)
{
  if (!haveSection_) {
    error = "an event needs a fibre before it";
    return false;
  }
  LinkEvent e;
  e.kind = kind;
  if (!Number(line, "loss", e.lossDb, error) || !Reflectance(line, e.reflectanceDb, error))
    return false;
  if (pendingEvent_) {
    // Two events at one place: a section of no length between them.
    FibreSection s = out_.link.sections.back();
    s.lengthM = 0.0;
    out_.link.sections.push_back(s);
  }
  out_.link.sections.back().end = e;
  pendingEvent_ = true;
  if (e.IsTerminal()) {
    ended_ = ended_ || kind == LinkEventKind::End;
    broken_ = broken_ || kind == LinkEventKind::Break;
  }
  return true;
}

// The word and its keys are checked before the end and break rules, so a misspelt key is reported
// even beyond a break, where the values are no longer read.
bool Parser::Line(const DescriptionLine& line, std::string& error)
{
  const WordKeys* w = FindWord(line.word);
  if (w == nullptr) {
    error = "unknown item '" + line.word + "'";
    return false;
  }
  for (const auto& [key, value] : line.values)
    if (!IsAllowed(*w, key)) {
      error = "'" + line.word + "' takes no '" + key + "'";
      return false;
    }
  if (ended_ && w->linkItem) {
    error = "nothing may follow the fibre end";
    return false;
  }
  if (broken_ && w->linkItem)
    return true;  // the fibre beyond a break is never lit

  if (line.word == "link") {
    if (const std::string* name = line.Find("name"))
      out_.link.name = *name;
    if (const std::string* ghosts = line.Find("ghosts")) {
      if (*ghosts != "on" && *ghosts != "off" && *ghosts != "all") {
        error = "ghosts is 'on', 'off' or 'all'";
        return false;
      }
      // Both flags are set together, so a later ghosts key fully replaces an earlier one.
      out_.link.ghosts = *ghosts == "on";
      out_.link.allGhosts = *ghosts == "all";
    }
    return Number(line, "index", out_.traceGroupIndex, error);
  }
  if (line.word == "acquisition")
    return Acquisition(line, error);
  if (line.word == "file")
    return File(line, error);
  if (line.word == "front")
    return Reflectance(line, out_.link.frontReflectanceDb, error);
  if (line.word == "fibre") {
    FibreSection s;
    // NaN marks what the line leaves out. The defaults cannot be filled in yet, because the
    // acquisition line with the wavelength may come later.
    s.attenuationDbPerKm = Unset;
    s.backscatterDb = Unset;
    s.groupIndex = Unset;
    s.lengthM = Unset;
    if (!Number(line, "length", s.lengthM, error) || !Number(line, "attenuation", s.attenuationDbPerKm, error) ||
        !Number(line, "backscatter", s.backscatterDb, error) || !Number(line, "index", s.groupIndex, error))
      return false;
    // Written as a negation so that a missing length, still NaN, is refused as well.
    if (!(s.lengthM > 0.0)) {
      error = "a fibre needs length=M above 0";
      return false;
    }
    // Comparisons with NaN are false, so properties that were not given pass here and get their
    // defaults in Finish.
    if (s.attenuationDbPerKm < 0.0 || s.groupIndex < 1.0 || s.groupIndex > 2.0 || s.backscatterDb > 0.0) {
      error = "fibre values out of range (attenuation >= 0, index 1 to 2, backscatter <= 0)";
      return false;
    }
    // Until an event line replaces it, the section ends in a splice of no loss, so two fibre lines
    // in a row simply join.
    s.end.kind = LinkEventKind::Splice;
    out_.link.sections.push_back(s);
    haveSection_ = true;
    pendingEvent_ = false;
    return true;
  }
  static constexpr std::pair<const char*, LinkEventKind> Events[] = {
      {"splice", LinkEventKind::Splice},
      {"connector", LinkEventKind::Connector},
      {"mechanical", LinkEventKind::MechanicalSplice},
      {"bend", LinkEventKind::Bend},
      {"end", LinkEventKind::End},
      {"break", LinkEventKind::Break},
  };
  for (const auto& [word, kind] : Events)
    if (line.word == word)
      return Event(line, kind, error);
  return true;
}

// The order matters: fibre defaults come first, then the trace index and the pulse power, which
// both read the first section.
bool Parser::Finish(std::string& error)
{
  // This also guarantees a first section for the front() calls below, because Event refuses an end
  // or break without a fibre.
  if (!ended_ && !broken_) {
    error = "the link has no 'end' or 'break'";
    return false;
  }
  OtdrAcquisition& a = out_.acquisition;
  const FibreDefaults& d = DefaultsFor(a.wavelengthNm);
  for (FibreSection& s : out_.link.sections) {
    if (std::isnan(s.attenuationDbPerKm))
      s.attenuationDbPerKm = d.attenuationDbPerKm;
    if (std::isnan(s.backscatterDb))
      s.backscatterDb = d.backscatterDb;
    if (std::isnan(s.groupIndex))
      s.groupIndex = d.groupIndex;
  }
  // An index of 0 stands for one not given, and the trace then uses the first fibre's own index.
  if (out_.traceGroupIndex == 0.0)
    out_.traceGroupIndex = out_.link.sections.front().groupIndex;
  if (a.pulseWidthNs <= 0.0 || out_.spacingM <= 0.0 || out_.rangeM < out_.spacingM) {
    error = "acquisition needs pulse > 0, spacing > 0 and range >= spacing";
    return false;
  }
  if (out_.traceGroupIndex < 1.0 || out_.traceGroupIndex > 2.0) {
    error = "the link's index must lie from 1 to 2";
    return false;
  }
  if (a.noiseSigma < 0.0 || a.darkLevel < 0.0 || a.darkLevel >= 1.0 || a.saturation <= 0.0 || a.bandwidthMHz < 0.0 ||
      a.recoveryAmplitude < 0.0 || a.recoveryTimeNs < 0.0 || a.pulsePower <= 0.0) {
    error = "acquisition values out of range";
    return false;
  }
  // A range of 10000 m at 1 m spacing gives 10000 points. The limit is tested on the double,
  // before the cast to int32_t.
  const double points = std::round(out_.rangeM / out_.spacingM);
  if (points > 1000000.0) {
    error = "range / spacing gives more than 1000000 points";
    return false;
  }
  a.points = static_cast<int32_t>(points);
  // Metres become one-way ns by way of the trace index, not each fibre's own: 1 m at 1.4682 is
  // about 4.9 ns. The ripple and wander lengths use the same scale.
  a.sampleSpacingNs = out_.spacingM * out_.traceGroupIndex / OtdrSpeedOfLightMPerNs;
  a.rippleDb = out_.rippleDb;
  a.rippleLengthNs = out_.rippleLengthM * out_.traceGroupIndex / OtdrSpeedOfLightMPerNs;
  a.wanderDb = out_.wanderDb;
  a.wanderLengthNs = out_.wanderLengthM * out_.traceGroupIndex / OtdrSpeedOfLightMPerNs;
  if ((a.rippleDb > 0.0 && !(a.rippleLengthNs > 0.0)) || (a.wanderDb > 0.0 && !(a.wanderLengthNs > 0.0))) {
    error = "ripple needs ripple-length and wander needs wander-length";
    return false;
  }
  if (havePower_ && haveLaunch_) {
    error = "give either launch or power, not both";
    return false;
  }
  // Without a given power, the pulse is sized so that the first fibre's backscatter starts at the
  // launch level. At -10 dB, -81.7 dB backscatter and 100 ns this is 0.01 / (10^-8.17 x 100),
  // about 14800. The pulse width was checked above to be more than 0, so the division holds.
  if (!havePower_) {
    if (!haveLaunch_)
      out_.launchLevelDb = -10.0;
    a.pulsePower =
        PulsePowerForLaunchLevel(out_.launchLevelDb, out_.link.sections.front().backscatterDb, a.pulseWidthNs);
    // A backscatter or launch level far out of any fibre's gives no power
    // the simulation can use (10^(BC/10) is 0 below about -3000 dB).
    if (!std::isfinite(a.pulsePower) || a.pulsePower <= 0.0) {
      error = "the launch level and the first fibre's backscatter give no usable pulse power";
      return false;
    }
  }
  return true;
}

}  // namespace

// The pointer refers into values and holds only until that list changes; null means the key was
// not given, while "key=" yields an empty text.
const std::string* DescriptionLine::Find(const std::string& key) const
{
  for (const auto& [k, v] : values)
    if (k == key)
      return &v;
  return nullptr;
}

// Splits one line at white space, so a value cannot contain a blank. A blank line or one with only
// a comment succeeds with an empty word, which the caller skips.
bool SplitDescriptionLine(const std::string& line, DescriptionLine& out, std::string& error)
{
  out = DescriptionLine();
  // A '#' starts a comment wherever it stands, even inside a value.
  std::istringstream in(line.substr(0, line.find('#')));
  std::string token;
  if (!(in >> out.word))
    return true;
  while (in >> token) {
    // Only the first '=' separates, so "name=a=b" gives the value "a=b"; a token that starts with
    // '=' has no key and is refused.
    const size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "expected key=value, found '" + token + "'";
      return false;
    }
    const std::string key = token.substr(0, eq);
    if (out.Find(key) != nullptr) {
      error = "'" + key + "' given twice";
      return false;
    }
    out.values.emplace_back(key, token.substr(eq + 1));
  }
  return true;
}

bool ParseLinkDescription(const std::string& text, LinkDescription& out, std::string& error)
{
  // Whatever the caller had in the result is dropped first. The spacing and range set here apply
  // when no acquisition line gives them.
  out = LinkDescription();
  out.spacingM = 1.0;
  out.rangeM = 10000.0;
  Parser parser(out);
  std::istringstream in(text);
  std::string raw;
  int32_t number = 0;
  while (std::getline(in, raw)) {
    ++number;
    DescriptionLine line;
    std::string message;
    // The splitter and the parser share one message, which gets the line number, counted from 1
    // with blank lines included. Errors from Finish concern the whole text and carry no number.
    if (!SplitDescriptionLine(raw, line, message) || (!line.word.empty() && !parser.Line(line, message))) {
      error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
  }
  std::string message;
  if (!parser.Finish(message)) {
    error = message;
    return false;
  }
  return true;
}

bool LoadLinkDescription(const std::string& path, LinkDescription& out, std::string& error)
{
  // Binary mode passes line ends through unchanged; a carriage return before the newline counts as
  // white space when the line is split.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseLinkDescription(text.str(), out, error);
}
