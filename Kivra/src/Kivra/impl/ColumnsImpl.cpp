/*
 * Offers trace properties as details-view columns and fills their cells. GetColumnInfo describes
 * the column at an index and GetItemData produces the text of one cell; both index the list from
 * getShownColumns, which filters the fixed table by a registry setting. The column id handed out
 * is the position in that list, so the two methods have to build it the same way. Cell text comes
 * from the shared trace cache and is turned into a BSTR while the cache is locked.
 */
#include "ColumnsImpl.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "Kivra/IKivraShellExt.h"
#include "Kivra/SorTraceCache.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "common/util/KivraAssert.h"
#include "common/win/registryutils.h"
#include "win/codepage.h"
#include "win/fileapi.h"

using namespace Quendor::Sor;

namespace {

// Relative to HKEY_CLASSES_ROOT; both readers of "ShownColumns" open this key.
constexpr const char16_t* kSettingsKey = u"CLSID\\{8309DE88-AA90-496D-A213-7E6967F50AAA}\\Settings";

// The values follow the member order of ColumnDefinition, as this is an aggregate initialiser.
// Each row uses the same value function, which is told the property by number.
#define KIVRA_COLUMN(prop, state, width)                          \
  {                                                               \
    prop, VT_LPSTR, state, width, &ColumnsImpl::columnValueAsBstr \
  }

// Row order is column order: getShownColumns walks this table, so the order of numbers in the
// setting has no effect.
const ColumnDefinition s_ColumnDefinitions[] = {
    KIVRA_COLUMN(GeneralDateTime, SHCOLSTATE_TYPE_DATE, 25),
    KIVRA_COLUMN(GeneralCableId, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralFiberId, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralFiberType, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralOriginatingLocation, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralTerminatingLocation, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralCondition, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralTraceType, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralCableCode, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralOperator, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(GeneralComment, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(SupplierName, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(SupplierOtrdMainframeId, SHCOLSTATE_TYPE_STR, 12),
    KIVRA_COLUMN(SupplierOtrdMainframeSn, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(SupplierOpticalModuleId, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(SupplierOpticalModuleSn, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(SupplierSoftwareRevision, SHCOLSTATE_TYPE_STR, 20),
    KIVRA_COLUMN(SupplierOther, SHCOLSTATE_TYPE_STR, 30),
    KIVRA_COLUMN(MeasurementNominalWavelength, SHCOLSTATE_TYPE_STR, 6),
    KIVRA_COLUMN(MeasurementActualWavelength, SHCOLSTATE_TYPE_STR, 8),
    KIVRA_COLUMN(MeasurementRefractiveIndex, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(MeasurementDistanceRange, SHCOLSTATE_TYPE_STR, 12),
    KIVRA_COLUMN(MeasurementSectionBegin, SHCOLSTATE_TYPE_STR, 12),
    KIVRA_COLUMN(MeasurementSectionEnd, SHCOLSTATE_TYPE_STR, 12),
    KIVRA_COLUMN(MeasurementResolution, SHCOLSTATE_TYPE_STR, 6),
    KIVRA_COLUMN(MeasurementPulseWidth, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(MeasurementPowerOffsetFirstPoint, SHCOLSTATE_TYPE_STR, 11),
    KIVRA_COLUMN(MeasurementAveragingTime, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(MeasurementNumberOfAverages, SHCOLSTATE_TYPE_STR, 10),
    KIVRA_COLUMN(AnalysisBackscatterCoefficient, SHCOLSTATE_TYPE_STR, 11),
    KIVRA_COLUMN(AnalysisEventLossThreshold, SHCOLSTATE_TYPE_STR, 11),
    KIVRA_COLUMN(AnalysisReflectanceThreshold, SHCOLSTATE_TYPE_STR, 11),
    KIVRA_COLUMN(AnalysisEndOfFiberThreshold, SHCOLSTATE_TYPE_STR, 11),
    KIVRA_COLUMN(CalculatedEndOfFiber, SHCOLSTATE_TYPE_STR, 11),
    KIVRA_COLUMN(CalculatedEndToEndLoss, SHCOLSTATE_TYPE_DATE, 11),
    KIVRA_COLUMN(CalculatedInputReflectance, SHCOLSTATE_TYPE_DATE, 11),
    KIVRA_COLUMN(CalculatedInputLevel, SHCOLSTATE_TYPE_DATE, 11),
    KIVRA_COLUMN(CalculatedCumulativeLoss, SHCOLSTATE_TYPE_DATE, 11),
    KIVRA_COLUMN(CalculatedEndSectionAttenuationCoefficient, SHCOLSTATE_TYPE_DATE, 11),
    KIVRA_COLUMN(CalculatedEndReflectance, SHCOLSTATE_TYPE_DATE, 11),
    KIVRA_COLUMN(CalculatedEndLoss, SHCOLSTATE_TYPE_DATE, 11),
};
// Adding or removing a row has to change this count too.
static_assert(sizeof s_ColumnDefinitions / sizeof s_ColumnDefinitions[0] == 41);

// Guards s_Shown, which is emptied and refilled on calls that may come from several threads.
std::mutex s_ShownLock;
// Made on first use; an object of the module, so it goes when the module is
// unloaded rather than being lost with it.
std::optional<std::vector<ColumnDefinition>> s_Shown;

// Cuts the text to fit and always ends it with a null. The capacity counts the null and must be at
// least 1: with capacity 80, at most 79 characters are copied.
void copyText(WCHAR* to, size_t capacity, const std::u16string& text)
{
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, to);
  to[n] = u'\0';
}

bool isSorExtension(LPCSHCOLUMNDATA pscd)
{
  // Stays empty when the name has no dot, and so matches nothing.
  std::u16string_view ext;
  if (pscd->pwszExt) {
    ext = pscd->pwszExt;
  } else {
    std::u16string_view file(pscd->wszFile);
    // The last dot counts and is kept in the extension: "a.b.sor" gives ".sor". A dot in a folder
    // name only, as in "x.y\file", gives ".y\file", which does not match.
    const size_t dot = file.rfind(u'.');
    if (dot != std::u16string_view::npos)
      ext = file.substr(dot);
  }
  return win::EqualNoCase(ext, u".sor");
}

// Little-endian 32-bit property numbers; a trailing part of a number is
// ignored.
std::set<int32_t> indicesOf(const std::vector<uint8_t>& bytes)
{
  std::set<int32_t> shown;
  // Ten bytes give two numbers, at offsets 0 and 4; the last two bytes are left out. The bytes 2C
  // 01 00 00 give 0x12C, or 300. Widening to uint32_t before shifting keeps a high top byte from
  // being shifted into the sign bit of an int.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    shown.insert(static_cast<int32_t>(uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 |
                                      uint32_t{bytes[i + 3]} << 24));
  return shown;
}

// "ShownColumns" when it is there as REG_BINARY (what readShownColumns
// reads); false where readShownColumns would throw.
bool readSettingQuietly(std::vector<uint8_t>& bytes)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = 0;
  // With no buffer the call only reports type and size, so a value of another type is rejected
  // before anything is allocated.
  bool ok =
      RegQueryValueExW(key, u"ShownColumns", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY;
  if (ok) {
    bytes.resize(size);
    // The value may change between the two calls: one that has grown no longer fits and fails
    // here, and the type is checked again.
    ok = RegQueryValueExW(key, u"ShownColumns", nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
         type == REG_BINARY;
    // The second call stores the size it really read, which may be smaller than the buffer.
    bytes.resize(size);
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

std::set<int32_t> ColumnsImpl::readShownColumns()
{
  return indicesOf(Quendor::Windows::getBinaryValue(HKEY_CLASSES_ROOT, kSettingsKey, u"ShownColumns"));
}

std::vector<ColumnDefinition> ColumnsImpl::getShownColumns()
{
  // Held until the returned copy is made, so callers work on a list of their own that a later
  // refill cannot touch.
  std::lock_guard guard(s_ShownLock);
  if (!s_Shown)
    s_Shown.emplace(std::begin(s_ColumnDefinitions), std::end(s_ColumnDefinitions));
  // The details view asks for every cell: a missing setting, the usual
  // case, is told apart without an exception per cell.
  std::vector<uint8_t> bytes;
  // When the setting cannot be read the list stays as it is: the whole table at first, or the
  // result of the last successful read. A setting that is present but empty gives no columns at
  // all.
  if (readSettingQuietly(bytes)) {
    const std::set<int32_t> shown = indicesOf(bytes);
    s_Shown->clear();
    // Numbers in the setting that are not in the table are ignored.
    for (const ColumnDefinition& d : s_ColumnDefinitions)
      if (shown.count(d.prop))
        s_Shown->push_back(d);
  }
  return *s_Shown;
}

void ColumnsImpl::columnValueAsBstr(const SorData& trace, int32_t prop, VARIANT* out)
{
  // The variant must already be initialised, since VariantClear frees whatever its type says it
  // holds.
  VariantClear(out);
  const std::u16string text = getPropertyTextW(prop, trace);
  out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // The type is set only once the string exists. After a failed allocation the variant stays
  // VT_EMPTY, which GetItemData reports as E_OUTOFMEMORY.
  if (out->bstrVal)
    out->vt = VT_BSTR;
}

// Nothing is kept from the folder passed in: the columns do not depend on it.
STDMETHODIMP ColumnsImpl::Initialize(LPCSHCOLUMNINIT) { return S_OK; }

STDMETHODIMP ColumnsImpl::GetColumnInfo(DWORD dwIndex, SHCOLUMNINFO* psci)
{
  if (!KIVRA_ASSERT(psci != NULL, "ColumnsImpl:140"))
    return S_FALSE;
  const std::vector<ColumnDefinition> list = getShownColumns();
  // S_FALSE past the last column tells the shell to stop asking for more.
  if (dwIndex >= list.size())
    return S_FALSE;
  const ColumnDefinition& d = list[dwIndex];
  psci->scid.fmtid = CLSID_KivraShellExt;
  // The position in the shown list, not the property number; GetItemData uses it as an index
  // again.
  psci->scid.pid = dwIndex;
  psci->vt = d.type;
  psci->fmt = LVCFMT_LEFT;
  psci->cChars = d.width;
  psci->csFlags = d.state;
  copyText(psci->wszTitle, MAX_COLUMN_NAME_LEN, u"SOR: " + getPropertyNameWithUnitW(d.prop));
  copyText(psci->wszDescription, MAX_COLUMN_DESC_LEN, getPropertyNameW(d.prop));
  return S_OK;
}

STDMETHODIMP ColumnsImpl::GetItemData(LPCSHCOLUMNID pscid, LPCSHCOLUMNDATA pscd, VARIANT* pvarData)
{
  if (!KIVRA_ASSERT(pscid != NULL, "ColumnsImpl:162"))
    return S_FALSE;
  if (!pscd || !pvarData)
    return E_POINTER;
  // Cheap tests come first, so that folders, other file types and columns of other providers never
  // reach the trace cache. Offline files are left out because reading them could fetch them back
  // from remote storage.
  if (!IsEqualGUID(pscid->fmtid, CLSID_KivraShellExt) ||
      (pscd->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_OFFLINE)) || !isSorExtension(pscd))
    return S_FALSE;
  const std::vector<ColumnDefinition> list = getShownColumns();
  if (pscid->pid >= list.size())
    return S_FALSE;
  const ColumnDefinition& d = list[pscid->pid];
  VARIANT value;
  VariantInit(&value);
  {
    SorTraceCache& cache = SorTraceCache::instance();
    // The entry is a reference into the cache, so the lock has to last until the text has been
    // copied into the variant.
    auto guard = cache.lock();
    const CachedSorData& entry = cache.get(pscd->wszFile);
    // Returning here leaks nothing, as the value is still empty.
    if (!entry.valid || !hasPropertyValue(d.prop, entry.data))
      return S_FALSE;
    d.value(entry.data, d.prop, &value);
  }
  if (value.vt != VT_BSTR)
    return E_OUTOFMEMORY;
  // The plain copy after this hands the BSTR over to the caller, so the local variant must not be
  // cleared as well.
  VariantClear(pvarData);
  *pvarData = value;
  return S_OK;
}
