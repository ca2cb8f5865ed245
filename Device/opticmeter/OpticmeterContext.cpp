#include "OpticmeterContext.h"

#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "opticmeter.cpp";

}  // namespace

CAppConfig& COpticmeterContext::GetOpticmeterSettings() const
{
  FATAL_ASSERT(settings);
  return *settings;
}

CPMDocument& COpticmeterContext::GetOpticmeterDocument() const
{
  FATAL_ASSERT(document);
  return *document;
}
