// The text form of links: what a description builds, the defaults it
// fills, and a clear message for every fault.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "otdr/LinkDescription.h"

namespace {

// Each test hands a short link text to ParseLinkDescription, or a path to LoadLinkDescription, and
// compares the filled LinkDescription or the error string with expected values. Fields mean
// something only after a successful parse, so success is asserted first and the parser's message
// is printed when it fails. Values copied from the text are compared exactly, computed ones within
// a tolerance. Two tests parse a second text into the same object, so a parse must leave nothing
// of the former result behind.
constexpr const char* Base = "acquisition wavelength=1550 pulse=100 spacing=0.5 range=5000 averages=256\n";

TEST(LinkDescription, BuildsSectionsEventsAndAcquisition)
{
  // The first fibre sets its own values, while the later ones give just a length and so show the
  // defaults. The comments at the start and behind seed=99 must be dropped, or their words would
  // be read as items and keys.
  const std::string text = std::string("# a comment line\n") +
                           "link name=demo ghosts=on\n"
                           "acquisition wavelength=1310 pulse=30 spacing=0.25 range=3000 averages=4096 "
                           "launch=-9 noise=0.003 dark=0.04 bandwidth=80 saturation=0.95 recovery=0.01 "
                           "recovery-time=300 codes=1023 seed=99   # trailing comment\n"
                           "front reflectance=-50\n"
                           "fibre length=1000 attenuation=0.35 backscatter=-79 index=1.47\n"
                           "connector loss=0.4 reflectance=-45\n"
                           "fibre length=500\n"
                           "mechanical loss=0.2 reflectance=-55\n"
                           "bend loss=0.5\n"
                           "fibre length=400\n"
                           "end reflectance=none\n";
  LinkDescription d;
  std::string error;
  ASSERT_TRUE(ParseLinkDescription(text, d, error)) << error;
  EXPECT_EQ(d.link.name, "demo");
  EXPECT_TRUE(d.link.ghosts);
  EXPECT_EQ(d.link.frontReflectanceDb, -50.0);
  // An event closes the section before it. Connector, mechanical splice and end close the three
  // fibres, and the bend, which has no fibre of its own, adds the fourth section. The count is
  // asserted because the lines below index up to 3.
  ASSERT_EQ(d.link.sections.size(), 4u);
  EXPECT_EQ(d.link.sections[0].end.kind, LinkEventKind::Connector);
  EXPECT_EQ(d.link.sections[0].end.reflectanceDb, -45.0);
  EXPECT_EQ(d.link.sections[1].end.kind, LinkEventKind::MechanicalSplice);
  // The bend sits at the same place: a section of no length before it.
  EXPECT_EQ(d.link.sections[2].lengthM, 0.0);
  EXPECT_EQ(d.link.sections[2].end.kind, LinkEventKind::Bend);
  EXPECT_EQ(d.link.sections[3].end.kind, LinkEventKind::End);
  // With reflectance=none the end still closes the link but counts as not reflective, which no
  // number in dB could express.
  EXPECT_FALSE(d.link.sections[3].end.IsReflective());
  // Unset fibre values come from the wavelength's defaults.
  EXPECT_EQ(d.link.sections[1].attenuationDbPerKm, 0.33);
  // These are the values for 1310 nm. The first fibre's -79 and 1.47 are not carried over to the
  // next fibre.
  EXPECT_EQ(d.link.sections[1].backscatterDb, -79.4);
  EXPECT_EQ(d.link.sections[1].groupIndex, 1.4677);
  // The trace uses the first fibre's index unless the link names one.
  EXPECT_EQ(d.traceGroupIndex, 1.47);

  const OtdrAcquisition& a = d.acquisition;
  EXPECT_EQ(a.wavelengthNm, 1310.0);
  EXPECT_EQ(a.pulseWidthNs, 30.0);
  // Range over spacing, both in metres: 3000 / 0.25 = 12000.
  EXPECT_EQ(a.points, 12000);
  // The spacing is held as one-way time: 0.25 m x 1.47 / 0.2998 m/ns is about 1.226 ns. The index
  // comes from a fibre line below the acquisition line, so the conversion has to wait until the
  // fibre is known.
  EXPECT_NEAR(a.sampleSpacingNs, 0.25 * 1.47 / OtdrSpeedOfLightMPerNs, 1e-12);
  EXPECT_EQ(a.averages, 4096);
  EXPECT_EQ(a.noiseSigma, 0.003);
  EXPECT_EQ(a.darkLevel, 0.04);
  EXPECT_EQ(a.bandwidthMHz, 80.0);
  EXPECT_EQ(a.saturation, 0.95);
  EXPECT_EQ(a.recoveryAmplitude, 0.01);
  EXPECT_EQ(a.recoveryTimeNs, 300.0);
  EXPECT_EQ(a.converterCodes, 1023);
  EXPECT_EQ(a.seed, 99u);
  // The power for a launch level depends on the first fibre's own backscatter, here -79 and not
  // the default -79.4, and on the 30 ns pulse.
  EXPECT_NEAR(a.pulsePower, PulsePowerForLaunchLevel(-9, -79, 30), 1e-9);
}

TEST(LinkDescription, FibreBeyondABreakIsIgnored)
{
  LinkDescription d;
  std::string error;
  // Base ends with a newline, so the fibre starts a line of its own. The lines after the break are
  // accepted and dropped, whereas an item after 'end' is a fault.
  ASSERT_TRUE(ParseLinkDescription(std::string(Base) + "fibre length=1000\nbreak reflectance=-30\n"
                                                       "fibre length=4000\nconnector loss=1\nend\n",
                                   d, error))
      << error;
  ASSERT_EQ(d.link.sections.size(), 1u);
  EXPECT_EQ(d.link.sections[0].end.kind, LinkEventKind::Break);
  EXPECT_EQ(d.link.sections[0].end.reflectanceDb, -30.0);
}

TEST(LinkDescription, PowerMayBeGivenInsteadOfTheLaunchLevel)
{
  LinkDescription d;
  std::string error;
  ASSERT_TRUE(ParseLinkDescription("acquisition power=250 spacing=1 range=100\nfibre length=50\nend\n", d, error))
      << error;
  // A given power is taken as it stands, without passing through the launch level conversion.
  EXPECT_EQ(d.acquisition.pulsePower, 250.0);
  // Neither: the backscatter starts 10 dB below the top.
  ASSERT_TRUE(ParseLinkDescription("acquisition spacing=1 range=100\nfibre length=50\nend\n", d, error)) << error;
  // The text names no wavelength, pulse or backscatter, so the defaults of 100 ns and -81.7 dB
  // enter the conversion.
  EXPECT_NEAR(d.acquisition.pulsePower, PulsePowerForLaunchLevel(-10, -81.7, 100), 1e-9);
}

// The backscatter's ripple and wander are given in metres and held in time
// at the trace's index; ghosts=all asks for every echo; the file's loss
// threshold is kept for the trace.
TEST(LinkDescription, RippleWanderEchoesAndTheLossThreshold)
{
  const std::string text =
      "link ghosts=all\n"
      "acquisition spacing=0.5 range=2000 ripple=0.035 ripple-length=0.25 wander=0.01 wander-length=300\n"
      "file loss-threshold=0.03\n"
      "fibre length=1000 index=1.47\nend reflectance=-14\n";
  LinkDescription d;
  std::string error;
  ASSERT_TRUE(ParseLinkDescription(text, d, error)) << error;
  EXPECT_TRUE(d.link.allGhosts);
  // 'all' sets a flag of its own and leaves this one false, so code that tests just ghosts does
  // not see it.
  EXPECT_FALSE(d.link.ghosts);
  EXPECT_EQ(d.acquisition.rippleDb, 0.035);
  // 0.25 m at index 1.47 is about 1.226 ns, and the 300 m of wander below about 1471 ns.
  EXPECT_NEAR(d.acquisition.rippleLengthNs, 0.25 * 1.47 / OtdrSpeedOfLightMPerNs, 1e-12);
  EXPECT_EQ(d.acquisition.wanderDb, 0.01);
  EXPECT_NEAR(d.acquisition.wanderLengthNs, 300 * 1.47 / OtdrSpeedOfLightMPerNs, 1e-9);
  EXPECT_EQ(d.lossThresholdDb, 0.03);
  // Without them: no ripple, the instrument's threshold.
  ASSERT_TRUE(ParseLinkDescription("fibre length=1000\nend\n", d, error)) << error;
  EXPECT_EQ(d.acquisition.rippleDb, 0.0);
  EXPECT_EQ(d.acquisition.wanderDb, 0.0);
  // A negative value means that the text gave no threshold. Zero cannot serve for that, since
  // loss-threshold=0 is within the permitted range.
  EXPECT_LT(d.lossThresholdDb, 0.0);
  EXPECT_FALSE(d.link.allGhosts);
}

TEST(LinkDescription, FaultsAreReportedWithTheirLine)
{
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages with a line number come from a single line, even when the link is incomplete. Those
  // without one concern values that must fit together, so their texts carry a whole link, except
  // where the missing end is itself the fault. '1OO' holds two letters O: a parser that stopped at
  // the first bad character would accept it as 1. A backscatter of -7800 passes its range check,
  // being below 0, but 10 to the power -780 is zero in a double, so the computed power needs a
  // check too.
  const Case cases[] = {
      {"fibre length=100\nend\nsplice loss=1\n", "line 3: nothing may follow the fibre end"},
      {"splice loss=0.1\n", "line 1: an event needs a fibre before it"},
      {"fiber length=100\n", "line 1: unknown item 'fiber'"},
      {"fibre length=100 colour=red\n", "line 1: 'fibre' takes no 'colour'"},
      {"fibre length=1OO\n", "line 1: 'length' is not a number: '1OO'"},
      {"fibre length=100 length=200\n", "line 1: 'length' given twice"},
      {"fibre length\n", "line 1: expected key=value, found 'length'"},
      {"fibre attenuation=0.2\n", "line 1: a fibre needs length=M above 0"},
      {"fibre length=100 index=0.5\n",
       "line 1: fibre values out of range (attenuation >= 0, index 1 to 2, backscatter <= 0)"},
      {"fibre length=100\nconnector reflectance=3\n", "line 2: a reflectance is at most 0 dB"},
      {"fibre length=100\n", "the link has no 'end' or 'break'"},
      {"link ghosts=yes\n", "line 1: ghosts is 'on', 'off' or 'all'"},
      {"acquisition ripple=-0.1\n", "line 1: ripple and wander are 0 to 3 dB"},
      {"acquisition wander=0.02 wander-length=-5\n", "line 1: ripple-length and wander-length are 0 to 100000 m"},
      {"acquisition ripple=0.03\nfibre length=100\nend\n", "ripple needs ripple-length and wander needs wander-length"},
      {"acquisition wander=0.03\nfibre length=100\nend\n", "ripple needs ripple-length and wander needs wander-length"},
      {"file loss-threshold=-0.01\n", "line 1: loss-threshold is 0 to 65.535 dB"},
      {"file loss-threshold=70\n", "line 1: loss-threshold is 0 to 65.535 dB"},
      {"acquisition averages=0\n", "line 1: averages must be a whole number from 1 to 16777216"},
      {"acquisition averages=2.5\n", "line 1: averages must be a whole number from 1 to 16777216"},
      {"acquisition seed=-1\n", "line 1: seed must be a whole number"},
      {"acquisition launch=-5 power=10\nfibre length=100\nend\n", "give either launch or power, not both"},
      {"acquisition spacing=0.001 range=10000\nfibre length=100\nend\n",
       "range / spacing gives more than 1000000 points"},
      {"acquisition spacing=0\nfibre length=100\nend\n",
       "acquisition needs pulse > 0, spacing > 0 and range >= spacing"},
      {"acquisition dark=1\nfibre length=100\nend\n", "acquisition values out of range"},
      {"fibre length=3000 backscatter=-7800\nend\n",
       "the launch level and the first fibre's backscatter give no usable pulse power"},
      {"acquisition launch=3000\nfibre length=100\nend\n",
       "the launch level and the first fibre's backscatter give no usable pulse power"},
  };
  for (const Case& c : cases) {
    // Fresh objects for each case keep a message left by the one before from satisfying the
    // comparison.
    LinkDescription d;
    std::string error;
    EXPECT_FALSE(ParseLinkDescription(c.text, d, error)) << c.text;
    // The whole text is compared, so a change of wording or of a limit in the parser has to be
    // repeated in the table.
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(LinkDescription, MissingFileIsAnError)
{
  LinkDescription d;
  std::string error;
  EXPECT_FALSE(LoadLinkDescription("/nonexistent/folder/x.link", d, error));
  // The path is repeated as given, and there is no line number because no line was read.
  EXPECT_EQ(error, "cannot open /nonexistent/folder/x.link");
}

}  // namespace
