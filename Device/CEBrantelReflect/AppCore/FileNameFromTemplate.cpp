/*
 * Turns the template parts held in the configuration into folder and file names. ReadRows puts the
 * parts in row order and makes the fiber number from the counter; both builders walk those rows
 * and pick by state. One builder advances the counter after use. The other does not, but stores a
 * starting template first when the fiber part has no properties.
 */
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
std::array<std::optional<RowPart>, kRows> ReadRows(const CCEMorvikReflectConfig& config)
{
  std::array<std::optional<RowPart>, kRows> rows;
  for (int part = 0; part < tpPartsNum; ++part) {
    const TemplatePart stored = config.GetTemplatePart(part);
    if (!stored.properties)
      continue;
    // The position picks the slot, so the result is in row order whatever the part numbers; when
    // two parts share a position, the higher part number wins.
    const int row = stored.properties->position;
    if (row < 0 || row >= kRows)
      continue;
    CString text = stored.text;
    // The stored text of this part is ignored: counter 7 gives 007, and 1000 keeps its four
    // digits.
    if (part == tpFiberID)
      text.Format(u"%03u", static_cast<unsigned>(config.GetFiberCounter()));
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

void StoreInitialTemplate(CCEMorvikReflectConfig& config)
{
  static const char16_t* const kDefaultTexts[tpPartsNum] = {u"j01",    u"c01",    u"", u"meas",
                                                            u"place1", u"place2", u"", u""};
  for (int part = 0; part < tpPartsNum; ++part) {
    // The fiber part needs no text, since ReadRows makes it from the counter.
    if (part != tpFiberID)
      config.SetTemplatePartText(part, CString(kDefaultTexts[part]));
    config.SetTemplatePartProperties(part, TemplatePartProperties{part, part == tpFiberID ? kFilePart : kNotUsed});
  }
  config.SetFiberCounter(0);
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
  for (const auto& row : ReadRows(config)) {
    if (!row || row->state == kNotUsed)
      continue;
    // Folder parts build the path only ahead of the first file part; a later one falls through and
    // joins the file name.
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
  // Advanced last, so the names just built carry the old number and the next call gets the
  // following one.
  config.SetFiberCounter(config.GetFiberCounter() + 1);
}

CString BuildTemplateFileName(CCEMorvikReflectConfig& config, unsigned wavelength)
{
  if (!config.GetTemplatePart(tpFiberID).properties)
    StoreInitialTemplate(config);
  const CString delimiter = config.GetTemplateDelimeter();
  CString name;
  for (const auto& row : ReadRows(config)) {
    if (!row || row->state != kFilePart)
      continue;
    // The delimiter after the last part stays, because the wavelength follows it: with counter 0,
    // delimiter _ and only the fiber part in use, 1550 gives 000_1550.
    name += row->text;
    name += delimiter;
  }
  CString number;
  number.Format(u"%d", static_cast<int>(wavelength));
  return name + number;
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
