/*
 * Asks the engine for texts by service code: the engine sets a pointer to its text, which is
 * copied into a CString for the caller.
 */
#include "OtdrDevice.h"

#include "FatalAssertion.h"
#include "StringUtils.h"

namespace {
constexpr const char* kAssertSource = "OtdrDevice";
constexpr int32_t kServiceParamText = 702;
constexpr int32_t kServiceIdentification = 715;
// The chosen entry of the pulse list.
constexpr int32_t kSelectedPulseParam = 25;
}  // namespace

bool OtdrDevice::QueryServiceText(int32_t code, int32_t* parameter, CString& text) const
{
  if (service_ == nullptr)
    return false;
  // Stays null if the engine sets nothing; this, not the return value, decides about failure.
  const char* answer = nullptr;
  service_(code, parameter, &answer);
  if (answer == nullptr)
    return false;
  text = CString(answer);
  return true;
}

CString OtdrDevice::GetPulseWidthText() const
{
  int32_t parameter = kSelectedPulseParam;
  CString text;
  QueryServiceText(kServiceParamText, &parameter, text);
  return text;
}

void OtdrDevice::GetServiceTextTail(const OtdrDevice* device, CString& text)
{
  FATAL_ASSERT_TEXT(device != nullptr, "otdrDevice.get()");
  CString answer;
  device->QueryServiceText(kServiceIdentification, nullptr, answer);
  const std::vector<CString> fields = SplitString(answer, u'+');
  // "a+b+c+d" gives "d", while "a+b+c" or no answer gives "0".
  text = fields.size() == 4 ? fields.back() : CString(u"0");
}
