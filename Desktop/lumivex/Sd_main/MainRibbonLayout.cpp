/*
 * Holds the ribbon as constant tables on three levels: item arrays, the groups that point to them,
 * and the tabs that the groups name by index. A group row carries its item array and a count
 * computed from that array, so the two agree. The item arrays are local to this file and are
 * reached through RibbonGroups. ValueControlOf derives the kind of control a labelled item holds
 * from the control's name, so renaming a control can change its kind.
 */
#include "MainRibbonLayout.h"

#include <cstring>

using S = TRibbonItemStyle;
using U = TLabelUnit;

// The position in this array is the Tab number used in RibbonGroups, so inserting or moving a row
// means renumbering the groups. String ids do not give the order: Measurement stands at index 7
// with 50501, behind View with 50701.
const RibbonTabDef RibbonTabs[10] = {
    {u"Event Markers", "EventMarkersPage", 50001},
    {u"2 Markers", "TwoMarkersPage", 50101},
    {u"ORL", "OrlPage", 50201},
    {u"Analysis", "AnalysisPage", 50301},
    {u"Trace", "TraceInfoPage", 50401},
    {u"Compare", "ComparePage", 50601},
    {u"View", "ViewPage", 50701},
    {u"Measurement", "MeasConfigPage", 50501},
    {u"Settings", "SetupPage", 50801},
    {u"Batch Processing", "BatchPage", 50901},
};

namespace {

// Variadic because the commas inside the braces would otherwise split the rows into separate macro
// arguments. The array length comes from the rows given.
#define ITEMS(name, ...) const RibbonItemDef name[] = {__VA_ARGS__}
// Works on real arrays only; a pointer such as RibbonGroupDef::Items would give the pointer's size
// divided by an item's. Separators count too.
#define N(a) static_cast<int>(sizeof a / sizeof a[0])

// The names ending in Edit make ValueControlOf return Spin for all three.
ITEMS(emLength, {"actEventDistance", u"Distance, km:", "EventMarkersDistanceEdit", S::Control, 50003, U::Km},
      {"actEventMarkersL", u"L, km:", "EventMarkersLeftEdit", S::Control, 50004, U::Km},
      {"actEventMarkersR", u"R, km:", "EventMarkersRightEdit", S::Control, 50005, U::Km});
// LSA and 2PT share radio group 2, while the event type pair on the same tab has 6, so each pair
// is a choice of its own. EventMarkersSpliceDbValue has neither cbx nor Edit in it and so becomes
// Text.
ITEMS(emSplice, {"actEventMarkersSplDb", u"dB:", "EventMarkersSpliceDbValue", S::Control, 50013, U::Db},
      {"actSpliceModeLSA", u"LSA", nullptr, S::Radio, 50014, U::Plain, 2},
      {"actSpliceMode2PT", u"2PT", nullptr, S::Radio, 50015, U::Plain, 2});
ITEMS(emIndex, {"actEventIndexPrev", u"Previous", nullptr, S::Button, 50023, U::Plain},
      {"actRestoreEvent", u"Restore", nullptr, S::Button, 50024, U::Plain},
      {"actEventIndexNext", u"Next", nullptr, S::Button, 50025, U::Plain});
// The separator row has a null Action and a null Control, so code that walks Items has to test for
// these before comparing strings. The two distances are Spin, the two dB/km readings Text.
ITEMS(emAdditional, {"actAdditionalLeft", u"Left, km:", "EventMarkersAdditionalLeftEdit", S::Control, 50007, U::Km},
      {"actAdditionalRight", u"Right, km:", "EventMarkersAdditionalRightEdit", S::Control, 50008, U::Km},
      {nullptr, u"-", nullptr, S::HiddenSeparator, 0, U::Plain},
      {"actLeftFLDisplay", u"dB/km:", "EventMarkersLeftFLValue", S::Control, 50010, U::DbKm},
      {"actRightFLDisplay", u"dB/km:", "EventMarkersRightFLValue", S::Control, 50011, U::DbKm});
ITEMS(emEdit, {"actModeFix", u"Insert Mark", nullptr, S::Button, 50019, U::Plain},
      {"actSaveEvent", u"Save", nullptr, S::Button, 50020, U::Plain},
      {"actDeleteEvent", u"Delete", nullptr, S::Button, 50021, U::Plain});
// The same action and string id appear again in orlReflectance; only the control name tells the
// two places apart, so a search by action alone through RibbonGroups meets this one first.
ITEMS(emReflectance,
      {"actEventMarkersReflectance", u"Reflectance, dB:", "EventMarkersReflectanceValue", S::Control, 50017, U::Db});
ITEMS(emType, {"actEventTypeNonReflective", u"Non-reflective", nullptr, S::Radio, 50027, U::Plain, 6},
      {"actEventTypeReflective", u"Reflective", nullptr, S::Radio, 50028, U::Plain, 6});

ITEMS(tmLength, {"actTwoMarkersL", u"L, km:", "TwoMarkersLengthValue", S::Control, 50103, U::Km},
      {"actTwoMarkersR", u"R, km:", "TwoMarkersRValue", S::Control, 50104, U::Km},
      {"actTwoMarkersRL", u"R - L, km:", "TwoMarkersRLValue", S::Control, 50105, U::Km});
ITEMS(tmLsa, {"actTwoMarkersLsaDb", u"dB:", "TwoMarkersLSADbValue", S::Control, 50107, U::Db},
      {"actTwoMarkersLsaDbKm", u"dB/km:", "TwoMarkersLSADbKmValue", S::Control, 50108, U::DbKm});
ITEMS(tm2Pt, {"actTwoMarkers2PtDb", u"dB:", "TwoMarkers2PtDbValue", S::Control, 50110, U::Db},
      {"actTwoMarkers2PtDbKm", u"dB/km:", "TwoMarkers2PtDbKmValue", S::Control, 50111, U::DbKm});
// Id 50009 lies among the Event Markers numbers although the item sits on the 2 Markers tab; an
// id's range does not tell where it is used.
ITEMS(tmOptions, {"actEventsMarkersLockMarker", u"Lock markers", nullptr, S::Check, 50009, U::Plain},
      {"actTwoMarkersShowApproxLine", u"Approximation Line", nullptr, S::Check, 50113, U::Plain});

ITEMS(orlLength, {"actOrlLValue", u"L, km:", "OrlLengthLValue", S::Control, 50203, U::Km},
      {"actOrlRValue", u"R, km:", "OrlLengthRValue", S::Control, 50204, U::Km},
      {"actOrlRLValue", u"R- L, km:", "OrlLengthRLValue", S::Control, 50205, U::Km});
// The unit goes with the caption, not the action name: actOrlDbKm is labelled "ORL, dB:" and
// carries U::Db.
ITEMS(orlOrl, {"actOrlDb", u"dB:", "ORLdBValue", S::Control, 50207, U::Db},
      {"actOrlDbKm", u"ORL, dB:", "ORLdBkmValue", S::Control, 50208, U::Db});
ITEMS(orlReflectance,
      {"actEventMarkersReflectance", u"Reflectance, dB:", "ORLReflectanceValue", S::Control, 50017, U::Db});

ITEMS(anAnalysis, {"actModeAuto", u"Analysis", nullptr, S::Button, 50302, U::Plain},
      {"actModeFilter", u"Filter", nullptr, S::Button, 50303, U::Plain});
ITEMS(anThresholds, {"actEditLT", u"LT, dB", "EditLT", S::Control, 50305, U::Db},
      {"actEditRT", u"RT, dB:", "EditRT", S::Control, 50306, U::Db},
      {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actEventFilter", u"Filter events", nullptr, S::Check, 50307, U::Plain});

// Four unit kinds meet here: Plain for texts, Nm for the wavelength, Km for the length and
// SmallUnit for the resolution, whose caption is in metres. The separator makes it seven rows,
// which is the count the group gets.
ITEMS(trInfo, {"actTraceInfoDateTime", u"Date/Time:", "TraceInfoDateTime", S::Control, 50403, U::Plain},
      {"actTraceInfoSupplierName", u"Supplier:", "TraceInfoSupplier", S::Control, 50404, U::Plain},
      {"actTraceInfoMainframeId", u"Mainframe ID:", "TraceInfoMFID", S::Control, 50405, U::Plain},
      {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actTraceInfoActualWL", u"Actual WL, nm:", "TraceInfoActualWL", S::Control, 50406, U::Nm},
      {"actTraceInfoLmax", u"L, km:", "TraceInfoDistRange", S::Control, 50407, U::Km},
      {"actTraceInfoResolution", u"Resolution, m:", "TraceInfoResolution", S::Control, 50408, U::SmallUnit});
ITEMS(trRefractive, {"actRefrIndexDistToLeft", u"L, km:", "RefrIndexDistToLeft", S::Control, 50410, U::Km},
      {"actRefrIndexDistToRight", u"R, km:", "RefrIndexDistToRight", S::Control, 50411, U::Km},
      {"actRefrIndexEdit", u"RI:", "TraceInfoEditRI", S::Control, 50412, U::Plain});
ITEMS(trBackscatter, {"actBackscCoeffReflectionCoeff", u"RC:", "ReflCoeffValue", S::Control, 50414, U::Plain},
      {"actBackscCoeffBackscatterCoeff", u"BC:", "TraceInfoEditBC", S::Control, 50415, U::Plain});
ITEMS(trOffset, {"actTraceInfoUserOffset", u"User Offset:", "TraceInfoEditUO", S::Control, 50417, U::Plain});

// The items of this tab have id 0 and so take the caption of the action table; only the tab and
// group titles have string ids.
ITEMS(cmpTrace, {"actCmpRefCopy", u"Copy", nullptr, S::Button, 0, U::Plain},
      {"actCmpRefPaste", u"Paste", nullptr, S::Button, 0, U::Plain},
      {"actCmpRefDelete", u"Delete", nullptr, S::Button, 0, U::Plain},
      {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actCmpRefShift", u"Shift...", nullptr, S::Button, 0, U::Plain},
      {"actCmpWndPaste", u"Quick Paste...", nullptr, S::Button, 0, U::Plain},
      {"actCmpClipboardCopy", u"Copy Image", nullptr, S::Button, 0, U::Plain});
ITEMS(cmpTemplate, {"actCmpTemplateCopy", u"Create", nullptr, S::Button, 0, U::Plain},
      {"actCmpTemplateApply", u"Apply", nullptr, S::Button, 0, U::Plain},
      {"actCmpTemplateClear", u"Delete", nullptr, S::Button, 0, U::Plain});

ITEMS(vwFactors, {"actSelectHZoomFactor", u"Horizontal:", "cbxZoomXSelect", S::Control, 50703, U::Plain},
      {"actSelectVZoomFactor", u"Vertical:", "cbxZoomYSelect", S::Control, 50704, U::Plain});
// Zoom In, Zoom Out and Reset occur twice with equal captions; the action tells X from Y. Nine
// rows result: three for X, three for Y, one to restore the scale, and two separators.
ITEMS(vwZoom, {"actZoomXInLarge", u"Zoom In", nullptr, S::Button, 0, U::Plain},
      {"actZoomXOutLarge", u"Zoom Out", nullptr, S::Button, 0, U::Plain},
      {"actZoomXOff", u"Reset", nullptr, S::Button, 0, U::Plain}, {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actZoomYInLarge", u"Zoom In", nullptr, S::Button, 0, U::Plain},
      {"actZoomYOutLarge", u"Zoom Out", nullptr, S::Button, 0, U::Plain},
      {"actZoomYOff", u"Reset", nullptr, S::Button, 0, U::Plain}, {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actZoomOff", u"Restore Scale", nullptr, S::Button, 0, U::Plain});
ITEMS(vwWindow, {"actWindowCascade", u"Cascade", nullptr, S::Button, 0, U::Plain},
      {"actWindowTile", u"Tile", nullptr, S::Button, 0, U::Plain},
      {"actShowRefListOverview", u"Trace list", nullptr, S::Check, 0, U::Plain});

ITEMS(msMain, {"actMeasPrmLmaxSelect", u"Lmax", "cbxLmax", S::Control, 50503, U::Plain},
      {"actMeasPrmPulseSelect", u"Pulse", "cbxPulse", S::Control, 50504, U::Plain},
      {"actMeasPrmTimeSelect", u"AverTime", "cbxTime", S::Control, 50505, U::Plain});
ITEMS(msFlags, {"actMeasPrmRefreshTimeSelect", u"LiveTime", "cbxRefreshTime", S::Control, 50506, U::Plain},
      {"actMeasPrmHighResEnable", u"High resolution", nullptr, S::Check, 50507, U::Plain},
      {"actMeasPrmLowPowerEnable", u"Low laser power", nullptr, S::Check, 50508, U::Plain});
ITEMS(msSection, {"actMeasPrmL1Select", u"L1", "cbxL1", S::Control, 50509, U::Plain},
      {"actMeasPrmL2Select", u"L2", "cbxL2", S::Control, 50510, U::Plain},
      {"actMeasPrmLresSelect", u"Lres", "cbxLres", S::Control, 50511, U::Plain});
// BC and RI have their own actions and controls here, separate from those of the Trace tab, so a
// change to one row does not reach the other.
ITEMS(msOthers, {"actMeasPrmUnitSelect", u"Laser", "cbxUnit", S::Control, 50512, U::Plain},
      {"actMeasPrmBCSelect", u"BC", "EditBC", S::Control, 50513, U::Plain},
      {"actMeasPrmRISelect", u"RI", "EditGI", S::Control, 50514, U::Plain});
ITEMS(msMeasurement, {"actMeasAverStart", u"Start (Average)", nullptr, S::Button, 50516, U::Plain},
      {"actMeasFastStart", u"Start (Live)", nullptr, S::Button, 50517, U::Plain},
      {"actMeasStop", u"Stop", nullptr, S::Button, 50518, U::Plain});
ITEMS(msDevice, {"actConnectToDevice", u"Connect", nullptr, S::Button, 50519, U::Plain});
ITEMS(msMode, {"actMeasPrmManual", u"Manual", nullptr, S::Radio, 50520, U::Plain, 1},
      {"actMeasPrmAuto", u"Auto", nullptr, S::Radio, 50521, U::Plain, 1});
// The Action column holds cbx names here, yet ValueControlOf goes by a control name, and the
// Control column is null, which gives None. Captions are bare numbers with id 0. The last two rows
// spell out Group 0 because the fields are filled by position and Hidden comes after it.
ITEMS(msLasers, {"cbxLaser1", u"850", nullptr, S::Check, 0, U::Plain},
      {"cbxLaser2", u"1300", nullptr, S::Check, 0, U::Plain}, {"cbxLaser3", u"1310", nullptr, S::Check, 0, U::Plain},
      {"cbxLaser4", u"1460", nullptr, S::Check, 0, U::Plain},
      {"cbxLaser5", u"1550", nullptr, S::Check, 0, U::Plain, 0, true},
      {"cbxLaser6", u"1640", nullptr, S::Check, 0, U::Plain, 0, true});

// Colors is the one command of this group with id 0, so its caption comes from the action table
// while its neighbours have strings of their own.
ITEMS(stGeneral, {"actPrefsLanguage", u"Language", "cbxLanguageFile", S::Control, 50803, U::Plain},
      {"actPrefsDistUnits", u"Distance units", "cbxDistanceUnit", S::Control, 50804, U::Plain},
      {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actSetupColors", u"Colors", nullptr, S::Button, 0, U::Plain},
      {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actPrefsApplyFilterToNew", u"Apply filter to new traces", nullptr, S::Check, 50805, U::Plain},
      {"actApplyAnalysisToNew", u"Apply analysis to new traces", nullptr, S::Check, 50806, U::Plain},
      {"actPrefsInitDeviceOnStart", u"Initialize the device", nullptr, S::Check, 50807, U::Plain});
ITEMS(stTrace, {"actPrefsTraceShowGrid", u"Show Grid", nullptr, S::Check, 50809, U::Plain},
      {"actPrefTraceShowEventBar", u"Show event bar", nullptr, S::Check, 50810, U::Plain},
      {"actPrefsTraceShowEventInfo", u"Show event info on trace", nullptr, S::Check, 50811, U::Plain},
      {nullptr, u"-", nullptr, S::Separator, 0, U::Plain},
      {"actPrefsTraceBindWhenScrolling", u"Bind to trace when scrolling horizontally", nullptr, S::Check, 50812,
       U::Plain},
      {"actPrefsTraceShowGridMarks", u"Show grid marks", nullptr, S::Check, 50813, U::Plain});

ITEMS(btReporting, {"actReportWizard", u"Report Wizard", nullptr, S::Button, 50903, U::Plain});

}  // namespace

// Rows are kept in order of Tab, 0 to 9, and within a tab they do not follow the ids: Flags with
// 50534 precedes Section with 50532. The fifth column is the launcher action, null for groups
// without one. Items points into the arrays above, which last as long as the program.
const RibbonGroupDef RibbonGroups[] = {
    {0, "EventMarkersLengthGroup", u"Length", 50002, nullptr, emLength, N(emLength)},
    {0, "EventMarkersSpliceGroup", u"Splice", 50012, nullptr, emSplice, N(emSplice)},
    {0, "EventTableIndex", u"Event Index", 50022, nullptr, emIndex, N(emIndex)},
    {0, "AdditionalMarkersGroup", u"Additional Markers", 50006, nullptr, emAdditional, N(emAdditional)},
    {0, "EventEditGroup", u"Edit events", 50018, nullptr, emEdit, N(emEdit)},
    {0, "EventMarkersReflectanceGroup", u"Reflectance", 50016, nullptr, emReflectance, N(emReflectance)},
    {0, "EventTypeGroup", u"Event type", 50026, nullptr, emType, N(emType)},
    {1, "TwoMarkersLengthGroup", u"Length", 50102, nullptr, tmLength, N(tmLength)},
    {1, "TwoMarkersLsaGroup", u"LSA", 50106, nullptr, tmLsa, N(tmLsa)},
    {1, "TwoMarkers2PtGroup", u"2PT", 50109, nullptr, tm2Pt, N(tm2Pt)},
    {1, "TwoMarkersOptionsGroup", u"Options", 50112, nullptr, tmOptions, N(tmOptions)},
    {2, "OrlLengthGroup", u"Length", 50202, nullptr, orlLength, N(orlLength)},
    {2, "OrlOrlGroup", u"ORL", 50206, nullptr, orlOrl, N(orlOrl)},
    {2, "OrlReflectanceGroup", u"Reflectance", 50209, nullptr, orlReflectance, N(orlReflectance)},
    {3, "AnalysisGroup", u"Analysis", 50301, nullptr, anAnalysis, N(anAnalysis)},
    {3, "ThresholdsGroup", u"Thresholds", 50304, nullptr, anThresholds, N(anThresholds)},
    {4, "TraceInfoGroup", u"Info", 50402, "actModeInfo", trInfo, N(trInfo)},
    {4, "RefractiveIndexGroup", u"Refractive index", 50409, nullptr, trRefractive, N(trRefractive)},
    {4, "BackscatteredCoeffGroup", u"Backscatter coefficient", 50413, nullptr, trBackscatter, N(trBackscatter)},
    {4, "UserOffsetGroup", u"User Offset", 50416, nullptr, trOffset, N(trOffset)},
    {5, "TraceGroup", u"Trace", 50602, nullptr, cmpTrace, N(cmpTrace)},
    {5, "TemplateGroup", u"Template", 50603, nullptr, cmpTemplate, N(cmpTemplate)},
    {6, "ZoomFactorGroup", u"Zoom Factors", 50702, nullptr, vwFactors, N(vwFactors)},
    {6, "ZoomGroup", u"Zoom", 50705, nullptr, vwZoom, N(vwZoom)},
    {6, "WindowGroup", u"Window", 50706, nullptr, vwWindow, N(vwWindow)},
    {7, "MeasPrmCommonGroup", u"Main", 50502, nullptr, msMain, N(msMain)},
    {7, "MeasPrmFlagsGroup", u"Flags", 50534, nullptr, msFlags, N(msFlags)},
    {7, "MeasPrmL1L2Group", u"Section", 50532, nullptr, msSection, N(msSection)},
    {7, "MeasPrmOtherGroup", u"Others", 50533, nullptr, msOthers, N(msOthers)},
    {7, "MeasGroup", u"Measurement", 50515, nullptr, msMeasurement, N(msMeasurement)},
    {7, "PortSelectGroup", u"Device", 50530, "actSetupPort", msDevice, N(msDevice)},
    {7, "MeasPrmModeGroup", u"Mode", 50531, nullptr, msMode, N(msMode)},
    {7, "MeasPrmLasersGroup", u"Lasers", 50522, nullptr, msLasers, N(msLasers)},
    {8, "PrefsGeneralGroup", u"General", 50802, "actSetupPreferences", stGeneral, N(stGeneral)},
    {8, "PrefsTraceGroup", u"Trace", 50808, "actSetupPreferences", stTrace, N(stTrace)},
    {9, "ReportingGroup", u"Reporting", 50902, nullptr, btReporting, N(btReporting)},
};

// Needed because the header declares the array without a bound, so other files cannot apply sizeof
// to it; the rows above give 36.
const int RibbonGroupCount = N(RibbonGroups);

// Decides by name alone and is case-sensitive: cbxLmax is Combo, TraceInfoEditUO is Spin,
// TraceInfoSupplier is Text. An unknown name also ends as Text, so a new control needs cbx or Edit
// in its name to be anything else.
TValueControl ValueControlOf(const char* name)
{
  if (name == nullptr)
    return TValueControl::None;
  // Tested before Edit, so a name that starts with cbx and contains Edit would still be a Combo.
  if (std::strncmp(name, "cbx", 3) == 0)
    return TValueControl::Combo;
  const size_t n = std::strlen(name);
  // Edit counts at the end, at the start or in the middle, as in EventMarkersLeftEdit, EditGI and
  // TraceInfoEditRI.
  if ((n > 4 && std::strcmp(name + n - 4, "Edit") == 0) || std::strncmp(name, "Edit", 4) == 0 ||
      std::strstr(name, "Edit") != nullptr)
    return TValueControl::Spin;
  return TValueControl::Text;
}
