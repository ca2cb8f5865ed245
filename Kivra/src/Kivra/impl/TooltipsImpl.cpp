/*
 * Builds the tip line by line from the object's trace data and returns it as a copy the caller
 * owns, allocated with the shell's allocator.
 */
#include "TooltipsImpl.h"

#include <cstring>

#include "Kivra/KivraShellExt.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"

using namespace Quendor::Sor;

namespace {

const int32_t s_InfoTipProperties[] = {
    FileType,
    FileSize,
    GeneralDateTime,
    SupplierName,
    SupplierOtrdMainframeId,
    SupplierOtrdMainframeSn,
    MeasurementDistanceRange,
    CalculatedEndOfFiber,
    CalculatedEndToEndLoss,
};

}  // namespace

std::u16string TooltipsImpl::buildInfoTip()
{
  CKivraShellExt* object = kivraShellExt(this);
  if (!object->hasValidData())
    return u"Type: Probably Incorrect SOR File";
  const ZrvSorData& trace = object->getData();
  std::u16string text;
  for (int32_t prop : s_InfoTipProperties) {
    if (!hasPropertyValue(prop, trace))
      continue;
    const std::u16string value = getPropertyTextW(prop, trace);
    // A property can be present and still have an empty text; its line is dropped as well.
    if (value.empty())
      continue;
    if (!text.empty())
      text += u"\n";
    // The space before the unit is added even when the unit is empty, so "File type: SOR file "
    // ends in one.
    text += getPropertyNameW(prop) + u": " + value + u" " + getPropertyUnitW(prop);
  }
  return text;
}

STDMETHODIMP TooltipsImpl::GetInfoTip(DWORD, LPWSTR* ppwszTip)
{
  if (!ppwszTip)
    return E_POINTER;
  *ppwszTip = nullptr;
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator)
    return E_FAIL;
  const std::u16string text = buildInfoTip();
  // One more character than the text leaves room for the terminating null, which c_str() supplies
  // to the copy.
  auto* tip = static_cast<LPWSTR>(allocator->Alloc((text.size() + 1) * sizeof(WCHAR)));
  if (!tip) {
    allocator->Release();
    return E_OUTOFMEMORY;
  }
  std::memcpy(tip, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  allocator->Release();
  *ppwszTip = tip;
  return S_OK;
}

STDMETHODIMP TooltipsImpl::GetInfoFlags(DWORD*) { return E_NOTIMPL; }
