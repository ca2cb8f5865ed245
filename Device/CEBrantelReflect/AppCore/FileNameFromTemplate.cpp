#include "appcore/FileNameFromTemplate.h"

#include <array>
#include <optional>

#include "appcore/CEMorvikReflectConfig.h"
#include "devui/FileNameTemplate.h"

namespace {

constexpr int kRows = tpPartsNum;
constexpr int kNotUsed = 0;
constexpr int kFilePart = 1;
constexpr int kFolderPart = 2;

struct RowPart {
  CString text;
  int state = kNotUsed;
};

// The parts by row; parts without properties are left out.
std::array<std::optional<RowPart>, kRows> ReadRows(const TemplateSnapshot& snapshot)
{
  std::array<std::optional<RowPart>, kRows> rows;
  for (int part = 0; part < tpPartsNum; ++part) {
    const TemplatePart& stored = snapshot.parts[static_cast<size_t>(part)];
    if (!stored.properties)
      continue;
    const int row = stored.properties->position;
    if (row < 0 || row >= kRows)
      continue;
    CString text = stored.text;
    if (part == tpFiberID)
      text.Format(u"%03u", static_cast<unsigned>(snapshot.fiberCounter));
    rows[row] = RowPart{text, stored.properties->state};
  }
  return rows;
}

// "." and ".." would lead the trace out of the data folder and an empty part
// would double a separator: such folder parts are left out.
bool IsUsableFolderPart(const CString& text)
{
  return !text.IsEmpty() && text != CString(u".") && text != CString(u"..");
}

const char16_t* const kInitialTexts[tpPartsNum] = {u"j01", u"c01", u"", u"meas", u"place1", u"place2", u"", u""};

void StoreInitialTemplate(TemplateSnapshot& snapshot)
{
  for (int part = 0; part < tpPartsNum; ++part) {
    TemplatePart& stored = snapshot.parts[static_cast<size_t>(part)];
    if (part != tpFiberID)
      stored.text = CString(kInitialTexts[part]);
    stored.properties = TemplatePartProperties{part, part == tpFiberID ? kFilePart : kNotUsed};
  }
  snapshot.fiberCounter = 0;
}

// The same parts written into the settings, part by part.
void StoreInitialTemplate(CCEMorvikReflectConfig& config)
{
  TemplateSnapshot initial;
  StoreInitialTemplate(initial);
  for (int part = 0; part < tpPartsNum; ++part) {
    const TemplatePart& stored = initial.parts[static_cast<size_t>(part)];
    if (part != tpFiberID)
      config.SetTemplatePartText(part, stored.text);
    config.SetTemplatePartProperties(part, *stored.properties);
  }
  config.SetFiberCounter(initial.fiberCounter);
}

CString FileNameOfRows(const TemplateSnapshot& snapshot, unsigned wavelength)
{
  CString name;
  for (const auto& row : ReadRows(snapshot)) {
    if (!row || row->state != kFilePart)
      continue;
    name += row->text;
    name += snapshot.delimiter;
  }
  CString number;
  number.Format(u"%d", static_cast<int>(wavelength));
  return name + number;
}

void RemoveTrailing(CString& text, const CString& suffix)
{
  if (suffix.IsEmpty() || text.GetLength() < suffix.GetLength())
    return;
  if (text.Right(suffix.GetLength()) == suffix)
    text = text.Left(text.GetLength() - suffix.GetLength());
}

}  // namespace

void BuildFileNameFromTemplate(CCEMorvikReflectConfig& config, CString& folder, CString& file)
{
  const CString delimiter = config.GetTemplateDelimeter();
  folder.Empty();
  file.Empty();
  bool fileStarted = false;
  for (const auto& row : ReadRows(ReadTemplateSnapshot(config))) {
    if (!row || row->state == kNotUsed)
      continue;
    if (row->state == kFolderPart && !fileStarted) {
      if (!IsUsableFolderPart(row->text))
        continue;
      folder += row->text;
      folder += u"\\";
      continue;
    }
    if (row->state == kFilePart)
      fileStarted = true;
    file += row->text;
    file += delimiter;
  }
  if (!file.IsEmpty())
    RemoveTrailing(file, delimiter);
  RemoveTrailing(folder, CString(u"\\"));
  config.SetFiberCounter(config.GetFiberCounter() + 1);
}

TemplateSnapshot ReadTemplateSnapshot(const CCEMorvikReflectConfig& config)
{
  TemplateSnapshot snapshot;
  for (int part = 0; part < tpPartsNum; ++part)
    snapshot.parts[static_cast<size_t>(part)] = config.GetTemplatePart(part);
  snapshot.fiberCounter = config.GetFiberCounter();
  snapshot.delimiter = config.GetTemplateDelimeter();
  return snapshot;
}

void EnsureTemplateStored(CCEMorvikReflectConfig& config)
{
  if (!config.GetTemplatePart(tpFiberID).properties)
    StoreInitialTemplate(config);
}

CString BuildTemplateFileName(CCEMorvikReflectConfig& config, unsigned wavelength)
{
  EnsureTemplateStored(config);
  return FileNameOfRows(ReadTemplateSnapshot(config), wavelength);
}

CString BuildTemplateFileName(TemplateSnapshot& snapshot, unsigned wavelength)
{
  if (!snapshot.parts[tpFiberID].properties)
    StoreInitialTemplate(snapshot);
  return FileNameOfRows(snapshot, wavelength);
}

void StoreTemplatePulseWidth(CCEMorvikReflectConfig& config, int pulseWidth)
{
  const TemplatePart stored = config.GetTemplatePart(tpPulsewidth);
  if (!stored.properties)
    return;
  CString text;
  text.Format(u"%d", pulseWidth);
  config.SetTemplatePartText(tpPulsewidth, text);
  config.SetTemplatePartProperties(tpPulsewidth, *stored.properties);
}

void StoreTemplatePulseWidth(TemplateSnapshot& snapshot, int pulseWidth)
{
  TemplatePart& stored = snapshot.parts[tpPulsewidth];
  if (!stored.properties)
    return;
  stored.text.Format(u"%d", pulseWidth);
}
