// sorgen end to end: the files it writes read back through the trace model
// and sordump, their fields are those the instrument sets, their levels are
// the simulated curve, and the truth beside them matches the link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LinkChecks.h"
#include "SyntheticTrace.h"
#include "sor/SorAuthenticityMark.h"
#include "sor/TSorBlockSpecial.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorFile.h"

namespace {

namespace fs = std::filesystem;

fs::path FromEnv(const char* name)
{
  // Without the variable the paths start at the current folder, so a run by hand works from a
  // folder that is laid out alike.
  const char* value = std::getenv(name);
  return value != nullptr ? fs::path(value) : fs::path(".");
}

fs::path Library() { return FromEnv("PROJECT_SOURCE_DIR") / "platform/devices/otdr/tests/data"; }

fs::path Tool(const char* name) { return FromEnv("PROJECT_BINARY_DIR") / "stage/tools" / name; }

// A folder of its own for each test, removed with its contents when the object goes out of scope,
// also after a failed ASSERT.
class TempFolder {
public:
  TempFolder()
  {
    std::string pattern = (fs::temp_directory_path() / "sorgen-test-XXXXXX").string();
    // mkdtemp replaces the six X in the string itself, which is why the pattern must be a
    // modifiable std::string.
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

// For the shell that std::system starts: spaces in a path stay harmless, but the path must not
// hold a single quote itself.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a command; returns its exit code, stdout and stderr into files.
int RunCommand(const std::string& command, const fs::path& out, const fs::path& err)
{
  const int status = std::system((command + " >" + Quote(out) + " 2>" + Quote(err)).c_str());
  // A command ended by a signal gives -1, which none of the expected codes equals, so a crash
  // cannot pass for an expected failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty text, so a missing output shows up in the
// comparison that follows.
std::string ReadText(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each call overwrites out.txt and err.txt, so a test must look at the messages before its next
// run.
int Sorgen(const TempFolder& tmp, const std::string& args)
{
  return RunCommand(Quote(Tool("sorgen")) + " " + args, tmp.Path() / "out.txt", tmp.Path() / "err.txt");
}

// The maker parameters of a trace read back, parsed even while the reader
// keeps the block raw.
bool ReadMakerParameters(TSorData& trace, TSorBlockZRVParameters& out)
{
  // The block is one of two classes. A parsed one is copied; a raw one is parsed here from its
  // kept bytes, with the revision it carries. Neither class, or no bytes, gives false.
  if (auto* parsed = dynamic_cast<TSorBlockZRVParameters*>(trace.ZRVParameters.get())) {
    out.Assign(parsed);
    return true;
  }
  auto* raw = dynamic_cast<TSorBlockSpecial*>(trace.ZRVParameters.get());
  if (raw == nullptr || raw->Data.empty())
    return false;
  TSorFile stream("m");
  stream.LoadBuffer(static_cast<int32_t>(raw->Data.size()), raw->Data.data());
  out.Read(stream, raw->RevisionNo);
  return stream.GetStatus() == SorStatusOk;
}

// The curve back from the levels: the inverse of the level scale.
std::vector<double> SamplesFromLevels(const std::vector<float>& levels, double maxDb)
{
  std::vector<double> samples(levels.size());
  // The sample value 1 lies at level 0: there h equals maxDb, x equals full, and the quotient is
  // 1.
  const double full = std::pow(10.0, maxDb / 5.0);
  for (size_t i = 0; i < levels.size(); ++i) {
    const double h = levels[i] + maxDb;
    // The scale is linear near zero and logarithmic beyond, and the two parts meet at h = 1.50515:
    // h / 0.752575 is 2 there, and so is 10^(1.50515 / 5). The sign is kept, so noise below zero
    // comes back negative.
    const double x =
        std::fabs(h) <= 2.0 * 0.752575 ? h / 0.752575 : (h < 0 ? -1.0 : 1.0) * std::pow(10.0, std::fabs(h) / 5.0);
    samples[i] = x / full;
  }
  return samples;
}

// A missing key and the word "none" both read as NoReflection, so a test that must tell them apart
// looks at the text itself.
struct TruthLine {
  DescriptionLine line;
  double Number(const char* key) const
  {
    const std::string* v = line.Find(key);
    return v != nullptr && *v != "none" ? std::strtod(v->c_str(), nullptr) : NoReflection;
  }
};

std::vector<TruthLine> ReadTruth(const fs::path& p)
{
  std::vector<TruthLine> lines;
  std::istringstream in(ReadText(p));
  std::string raw;
  while (std::getline(in, raw)) {
    TruthLine t;
    std::string error;
    EXPECT_TRUE(SplitDescriptionLine(raw, t.line, error)) << raw << ": " << error;
    // Lines that split into no word are dropped, so truth[0] is the first line with content.
    if (!t.line.word.empty())
      lines.push_back(t);
  }
  return lines;
}

constexpr const char* LibraryFiles[] = {
    "short-1310-clean.link",         "short-1550-noisy.link",  "long-1550-clean.link",
    "long-1310-noisy.link",          "close-events-1550.link", "gainer-1310.link",
    "saturated-connector-1550.link", "break-1550.link",        "shorter-than-deadzone-1310.link",
};

// The parameter is the name of a link file in the library folder.
class SorgenLibraryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SorgenLibraryTest, WritesATraceTheReaderAndSordumpRead)
{
  TempFolder tmp;
  const fs::path link = Library() / GetParam();
  const fs::path sor = tmp.Path() / "trace.sor";
  // No --seed is given, so the tool uses the link's own seed, and the simulation repeated below
  // yields the same curve, noise included.
  ASSERT_EQ(Sorgen(tmp, "--date 1700000000 " + Quote(link) + " " + Quote(sor)), 0) << ReadText(tmp.Path() / "err.txt");
  ASSERT_TRUE(fs::exists(tmp.Path() / "trace.truth"));

  // sordump reads it without complaint.
  EXPECT_EQ(RunCommand(Quote(Tool("sordump")) + " " + Quote(sor), tmp.Path() / "dump.txt", tmp.Path() / "dumperr.txt"),
            0)
      << ReadText(tmp.Path() / "dumperr.txt");
  const std::string dump = ReadText(tmp.Path() / "dump.txt");
  EXPECT_NE(dump.find("ID='ZRVParams'\t RevisionNo = 00224"), std::string::npos);
  EXPECT_NE(dump.find("SN   = 'ZRV'"), std::string::npos);

  TSorData trace;
  TSorFile stream("rb", sor.c_str());
  trace.Read(stream);
  ASSERT_EQ(stream.GetStatus(), SorStatusOk);

  LinkDescription d;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(link.string(), d, error)) << error;
  // The same simulation run inside the test. Comparing the file with it checks the writing and
  // reading; the simulation itself is held against the link further down.
  const SyntheticTrace expected = AcquireSyntheticTrace(d);
  const OtdrAcquisition& a = expected.description.acquisition;
  const int32_t points = static_cast<int32_t>(expected.curve.samples.size());

  // The fields the instrument sets.
  const TSorBlockFixedParameters& fxd = *trace.FixedParameters;
  EXPECT_EQ(fxd.DTS, 1700000000u);
  // Stored in tenths of a nanometre: 1550 nm gives 15500, while NW below holds whole nanometres.
  EXPECT_EQ(fxd.AW, static_cast<int16_t>(a.wavelengthNm * 10));
  EXPECT_EQ(trace.GeneralParameters->NW, static_cast<int16_t>(a.wavelengthNm));
  ASSERT_EQ(fxd.TPW, 1);
  EXPECT_EQ(fxd.PWU[0], static_cast<int16_t>(a.pulseWidthNs));
  EXPECT_EQ(fxd.NPPW[0], points);
  EXPECT_EQ(fxd.DS[0], static_cast<int32_t>(std::lround(a.sampleSpacingNs * 100000.0)));
  // Five decimals of the index, rounded by the added half: 1.4682 gives 146820.
  EXPECT_EQ(fxd.GI, static_cast<int32_t>(d.traceGroupIndex * 100000.0 + 0.5));
  // Stored positive in tenths of a decibel and rounded: -79.4 dB gives 794.5, which the cast cuts
  // to 794.
  EXPECT_EQ(fxd.BC, static_cast<int16_t>(0.5 - 10.0 * d.link.sections[0].backscatterDb));
  EXPECT_EQ(fxd.NAV, a.averages);
  EXPECT_EQ(fxd.AR, static_cast<int32_t>(points * a.sampleSpacingNs * 10.0));
  // The time base reproduces the spacing the description asked for.
  EXPECT_NEAR(fxd.GetPointSpacing() * 1000.0, d.spacingM, 1e-4);

  TSorBlockZRVParameters zrv;
  ASSERT_TRUE(ReadMakerParameters(trace, zrv));
  EXPECT_EQ(zrv.MAX, 36123);
  EXPECT_EQ(zrv.ZERO, static_cast<uint16_t>(a.darkLevel * 65535.0));
  EXPECT_EQ(zrv.ATP0, static_cast<uint16_t>(a.pulseWidthNs * 5.0));
  ASSERT_EQ(zrv.TMM, 1);
  EXPECT_EQ(zrv.Modes[0].NPMM, points);
  EXPECT_EQ(zrv.Modes[0].AVMM, a.averages);
  // An ASSERT, because the remainder on the next line would divide by zero.
  ASSERT_GT(zrv.NASF, 0);
  EXPECT_EQ(fxd.NAV % zrv.NASF, 0);
  EXPECT_EQ(zrv.LDTS, 1700000000);
  EXPECT_STREQ(zrv.TYP.c_str(), "RL");
  // Marked as the instrument's own trace.
  EXPECT_EQ(zrv.Fingerprint, MakeDataPointsFingerprint(*trace.DataPoints->FirstGroup()));

  // The levels are the simulated curve on the instrument's level scale.
  const double maxDb = zrv.MAX * zrv.Scale * 1e-6;
  // An ASSERT, because the loop reads as many levels as the simulation has samples.
  ASSERT_EQ(trace.DataPoints->GetPointsCount(), points);
  for (int32_t i = 0; i < points; ++i) {
    // The samples are fractions of full scale, so they are multiplied by 10^(maxDb / 5) first, the
    // reverse of the division in SamplesFromLevels.
    const float want =
        SyntheticLevelOfLinear(expected.curve.samples[static_cast<size_t>(i)] * std::pow(10.0, maxDb / 5.0), maxDb);
    // A point is a 16-bit count of thousandths of a decibel, so nothing lies below -65.535. The
    // tolerance is just over one such step.
    ASSERT_NEAR(trace.DataPoints->GetLevel(i), std::max(want, -65.535f), 0.0011) << i;
  }

  // And they still show the link: slopes, steps, peaks and the end.
  const std::vector<double> samples = SamplesFromLevels(trace.DataPoints->Levels, maxDb);
  const FibreModel model(expected.description.link);
  CheckCurveAgainstLink(model, a, d.traceGroupIndex, samples, CurveLevels(samples), expected.curve.noiseSigma,
                        GetParam());

  // The truth names every event where the model put it.
  const std::vector<TruthLine> truth = ReadTruth(tmp.Path() / "trace.truth");
  ASSERT_FALSE(truth.empty());
  EXPECT_EQ(truth[0].line.word, "trace");
  EXPECT_EQ(truth[0].Number("points"), points);
  EXPECT_NEAR(truth[0].Number("spacing-m"), fxd.GetPointSpacing() * 1000.0, 1e-5);
  // Walks the model's events in step with the truth lines, so the order counts as well as the
  // values. The bound is checked before each access, and the comparison after the loop catches
  // events the truth leaves out.
  size_t e = 0;
  for (const TruthLine& t : truth) {
    if (t.line.word != "event" && t.line.word != "end" && t.line.word != "ghost")
      continue;
    ASSERT_LT(e, model.Events().size());
    const PlacedEvent& placed = model.Events()[e++];
    // The model places events by time; time in ns times the speed of light over the index gives
    // metres, with no halving because the time is one-way.
    const double metres = placed.timeNs * OtdrSpeedOfLightMPerNs / d.traceGroupIndex;
    EXPECT_NEAR(t.Number("position-m"), metres, 0.001);
    // The point index agrees with the file's own time base.
    if (placed.timeNs / a.sampleSpacingNs < points - 1) {
      // TimeToPoint counts in tenths of a nanosecond, hence the factor 10. Events at or beyond the
      // last sample are left out, as the trace has no interval there to compare in.
      EXPECT_NEAR(t.Number("point"), fxd.TimeToPoint(placed.timeNs * 10.0), 0.001);
    }
    if (t.line.word == "event") {
      // Only lines of the word "event" are held to loss and step; the end and the ghosts are
      // checked for position.
      EXPECT_NEAR(t.Number("loss-db"), placed.lossDb, 1e-4);
      EXPECT_NEAR(t.Number("step-db"), placed.stepDb, 1e-4);
    }
    if (t.line.word != "ghost" && placed.reflectanceDb > NoReflection) {
      EXPECT_NEAR(t.Number("reflectance-db"), placed.reflectanceDb, 1e-9);
    } else if (t.line.word != "ghost") {
      // Compared as text, since Number would give NoReflection for a missing key too.
      EXPECT_EQ(*t.line.Find("reflectance-db"), "none");
    }
  }
  EXPECT_EQ(e, model.Events().size());
}

INSTANTIATE_TEST_SUITE_P(Library, SorgenLibraryTest, ::testing::ValuesIn(LibraryFiles));

// The link has to be a noisy one, as the seed acts through the noise. The date is fixed because
// the default is the current time, which could differ between two runs.
TEST(Sorgen, SameSeedAndDateGiveTheSameBytes)
{
  TempFolder tmp;
  const std::string link = Quote(Library() / "short-1550-noisy.link");
  const fs::path p = tmp.Path();
  ASSERT_EQ(Sorgen(tmp, "--date 1600000000 " + link + " " + Quote(p / "a.sor")), 0);
  ASSERT_EQ(Sorgen(tmp, "--date 1600000000 " + link + " " + Quote(p / "b.sor")), 0);
  ASSERT_EQ(Sorgen(tmp, "--date 1600000000 --seed 5 " + link + " " + Quote(p / "c.sor")), 0);
  EXPECT_EQ(ReadText(p / "a.sor"), ReadText(p / "b.sor"));
  EXPECT_EQ(ReadText(p / "a.truth"), ReadText(p / "b.truth"));
  EXPECT_NE(ReadText(p / "a.sor"), ReadText(p / "c.sor"));
  // The seed from the command line, not the one in the link, must be what the truth records.
  EXPECT_NE(ReadText(p / "c.truth").find(" seed=5 "), std::string::npos);
}

TEST(Sorgen, TruthGoesBesideTheTrace)
{
  TempFolder tmp;
  const std::string link = Quote(Library() / "gainer-1310.link");
  // Only the last extension is replaced, so the inner dot stays; the name without an extension
  // below gets one added.
  ASSERT_EQ(Sorgen(tmp, link + " " + Quote(tmp.Path() / "x.y.sor")), 0);
  EXPECT_TRUE(fs::exists(tmp.Path() / "x.y.truth"));
  ASSERT_EQ(Sorgen(tmp, link + " " + Quote(tmp.Path() / "plain")), 0);
  EXPECT_TRUE(fs::exists(tmp.Path() / "plain.truth"));
  // The gainer: a negative step at the splice.
  const std::vector<TruthLine> truth = ReadTruth(tmp.Path() / "plain.truth");
  // Guards against a truth without event lines, for which the loop would check nothing and pass.
  bool found = false;
  for (const TruthLine& t : truth)
    if (t.line.word == "event") {
      // The splice loss plus half the difference in backscatter: 0.05 + (-1.2) / 2 = -0.55 dB. The
      // fibre behind the splice scatters more, so the trace rises there.
      EXPECT_NEAR(t.Number("step-db"), 0.05 + (-79.4 + 78.2) / 2.0, 1e-4);
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST(Sorgen, BadInputFailsClearlyAndWritesNothing)
{
  TempFolder tmp;
  const fs::path bad = tmp.Path() / "bad.link";
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the tool runs. The fault is on the second line, which the message must name.
  std::ofstream(bad) << "fibre length=100\nconnector loss=x\nend\n";
  // The exit code is 1 when the work fails and 2 when the command line is wrong.
  EXPECT_EQ(Sorgen(tmp, Quote(bad) + " " + Quote(tmp.Path() / "o.sor")), 1);
  EXPECT_NE(ReadText(tmp.Path() / "err.txt").find("line 2: 'loss' is not a number: 'x'"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp.Path() / "o.sor"));
  EXPECT_FALSE(fs::exists(tmp.Path() / "o.truth"));

  EXPECT_EQ(Sorgen(tmp, Quote(tmp.Path() / "missing.link") + " " + Quote(tmp.Path() / "o.sor")), 1);
  EXPECT_EQ(Sorgen(tmp, Quote(bad)), 2);
  // This link would fail with 1 if it were read, so the 2 here and in the next two runs also shows
  // that options are judged before the link is opened.
  EXPECT_EQ(Sorgen(tmp, "--seed -3 " + Quote(bad) + " o.sor"), 2);
  EXPECT_EQ(Sorgen(tmp, "--date 99999999999 " + Quote(bad) + " o.sor"), 2);
  EXPECT_EQ(Sorgen(tmp, "--colour red " + Quote(bad) + " o.sor"), 2);
  const std::string good = Quote(Library() / "gainer-1310.link");
  // Here the link is good and only the writing can fail, which counts as failed work again.
  EXPECT_EQ(Sorgen(tmp, good + " " + Quote(tmp.Path() / "no/such/folder/o.sor")), 1);
}

TEST(Sorgen, AnOldTraceStaysWhenItsTruthCannotBeWritten)
{
  // A folder where the truth would go: the run fails, and neither the old
  // trace is replaced nor a new one left beside the old truth's place.
  TempFolder tmp;
  std::ofstream(tmp.Path() / "o.sor") << "old trace";
  // A folder of that name cannot be replaced by a file, which makes the truth fail while the trace
  // alone could have been written.
  fs::create_directories(tmp.Path() / "o.truth");
  const std::string good = Quote(Library() / "gainer-1310.link");
  EXPECT_EQ(Sorgen(tmp, good + " " + Quote(tmp.Path() / "o.sor")), 1);
  EXPECT_NE(ReadText(tmp.Path() / "err.txt").find("o.truth"), std::string::npos) << ReadText(tmp.Path() / "err.txt");
  EXPECT_EQ(ReadText(tmp.Path() / "o.sor"), "old trace");
}

TEST(Sorgen, TraceInMemoryIsMarkedAuthentic)
{
  LinkDescription d;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription((Library() / "short-1310-clean.link").string(), d, error)) << error;
  TSorData trace;
  // Two different times, 1 for UTC and 2 for local, so that a swap would show in DTS and LDTS
  // below.
  FillSorData(AcquireSyntheticTrace(d), 1, 2, trace);
  EXPECT_EQ(trace.NotAuthentic, 0);
  auto* zrv = dynamic_cast<TSorBlockZRVParameters*>(trace.ZRVParameters.get());
  ASSERT_NE(zrv, nullptr);
  EXPECT_EQ(zrv->Fingerprint, MakeDataPointsFingerprint(*trace.DataPoints->FirstGroup()));
  EXPECT_EQ(trace.FixedParameters->DTS, 1u);
  EXPECT_EQ(zrv->LDTS, 2);
}

// The file line: the user's origin, a flat run of one code after the end
// and the loss threshold stored. With the origin on a launch connector the truth counts from it, the
// connector stands as the front and nothing before it is listed.
TEST(Sorgen, FileLineSetsTheOriginAndAFlatFloor)
{
  // A launch fibre of 150 m, a connector, and two fibres of 1000 m. The user offset of 150 puts
  // the origin exactly on the connector.
  const std::string body =
      "acquisition wavelength=1550 pulse=30 spacing=0.25 range=3000 averages=1024 seed=1\n"
      "front reflectance=-50\nfibre length=150\nconnector loss=0.3 reflectance=-45\n"
      "fibre length=1000\nsplice loss=0.2\nfibre length=1000\nend reflectance=-14\n";
  LinkDescription d;
  std::string error;
  ASSERT_TRUE(ParseLinkDescription(
      "file user-offset=150 floor-points=300 floor-code=64000 loss-threshold=0.03\n" + body, d, error))
      << error;
  const SyntheticTrace synthetic = AcquireSyntheticTrace(d);
  TSorData trace;
  FillSorData(synthetic, 1, 2, trace);
  // 150 m at the first fibre's index, one-way 100 ps.
  EXPECT_EQ(trace.GeneralParameters->UO, std::lround(150.0 * 1.4682 / 0.2997925 * 10.0));
  EXPECT_EQ(trace.FixedParameters->LT, 30);  // 0.001 dB
  const std::vector<uint16_t>& points = trace.DataPoints->FirstGroup()->Points;
  // 3000 m at 0.25 m a point. The size is an ASSERT because the indexes below count back from the
  // end.
  ASSERT_EQ(points.size(), 12000u);
  // The floor covers the last 300 points, 11700 to 11999.
  for (size_t i = points.size() - 300; i < points.size(); ++i)
    ASSERT_EQ(points[i], 64000) << i;
  // Point 11699 must still be the curve, so the floor is not one point too long.
  EXPECT_NE(points[points.size() - 301], 64000);

  std::istringstream truth(FormatTruth(synthetic));
  std::string line;
  std::vector<std::string> events;
  while (std::getline(truth, line)) {
    // The connector's -45 must appear, not the -50 that the description gives its own front.
    if (line.rfind("front ", 0) == 0) {
      EXPECT_EQ(line, "front reflectance-db=-45.000");
    }
    // Cut before the point index, so that only kind and position are compared.
    if (line.rfind("event ", 0) == 0 || line.rfind("end ", 0) == 0)
      events.push_back(line.substr(0, line.find(" point=")));
    // With the launch fibre listed, a section would start at a negative distance from the origin.
    if (line.rfind("section ", 0) == 0) {
      EXPECT_EQ(line.find("start-m=-"), std::string::npos) << line;
    }
  }
  // The splice is 1150 m and the end 2150 m from the instrument, so 1000 and 2000 from the origin.
  // The connector itself must not be listed as an event.
  const std::vector<std::string> expected = {"event kind=splice position-m=1000.000",
                                             "end kind=end position-m=2000.000"};
  EXPECT_EQ(events, expected);

  // Without the line nothing changes; bad values are refused.
  ASSERT_TRUE(ParseLinkDescription(body, d, error)) << error;
  // The same trace object is filled again, so its offset and its threshold of 30 must be
  // overwritten with the defaults, not merely left alone.
  FillSorData(AcquireSyntheticTrace(d), 1, 2, trace);
  EXPECT_EQ(trace.GeneralParameters->UO, 0);
  EXPECT_EQ(trace.FixedParameters->LT, 200);
  for (const char* bad :
       {"file user-offset=-1\n", "file floor-points=2.5\n", "file floor-code=70000\n", "file colour=red\n"}) {
    EXPECT_FALSE(ParseLinkDescription(bad + body, d, error)) << bad;
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
}

}  // namespace
