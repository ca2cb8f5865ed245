/*
 * Passes requests to one service function of the measurement module, as a numeric code and two
 * untyped pointers. All of them go through Call, which gives nullopt when no service is available;
 * the readers turn that into nullopt, an empty string or false, while Set, Store and
 * RequestServiceMode drop the result.
 */
#include "appcore/EngineParameterSession.h"

#include <string>

#include "appcore/MeasurementModuleBinding.h"

namespace {
EngineParameterSession::ServiceProc BoundService()
{
  return ModuleDll != nullptr ? ModuleDll->ServiceFunction : nullptr;
}
}  // namespace

EngineParameterSession::EngineParameterSession(DWORD timeoutMs) : EngineParameterSession(BoundService(), timeoutMs) {}

EngineParameterSession::EngineParameterSession(ServiceProc service, DWORD timeoutMs)
    : access_(timeoutMs), service_(service)
{}

std::optional<int32_t> EngineParameterSession::Call(int32_t code, void* in, void* out)
{
  if (!IsAvailable())
    return std::nullopt;
  return service_(code, in, out);
}

std::optional<CString> EngineParameterSession::Get(int32_t parameter)
{
  const char* text = nullptr;
  // Only the presence of a result is tested, not its value; the text pointer decides whether there
  // is an answer.
  if (!Call(kServiceGet, &parameter, &text) || text == nullptr)
    return std::nullopt;
  return CString(text);
}

std::optional<int32_t> EngineParameterSession::GetNumber(int32_t parameter)
{
  const char* text = nullptr;
  // The number is the service's own return value; text only gives it a place to write to.
  return Call(kServiceGet, &parameter, &text);
}

CString EngineParameterSession::GetText(int32_t parameter) { return Get(parameter).value_or(CString()); }

bool EngineParameterSession::GetFlag(int32_t parameter)
{
  const CString text = GetText(parameter);
  // Only the first character counts: "1" and "10" are true, "0" and an empty or missing text are
  // false.
  return !text.IsEmpty() && text.GetString()[0] == u'1';
}

void EngineParameterSession::Set(int32_t parameter, int32_t value) { Call(kServiceSet, &parameter, &value); }

void EngineParameterSession::Store()
{
  int32_t first = 0;
  int32_t second = 0;
  Call(kServiceStore, &first, &second);
}

std::optional<int32_t> EngineParameterSession::DetermineParameters()
{
  int32_t flag = 0;
  return Call(kServiceDetermine, &flag, nullptr);
}

std::optional<CString> EngineParameterSession::GetUnitGroup(int32_t unit)
{
  int32_t parameter = kUnitGroupParameter;
  const std::string index = std::to_string(unit);
  const char* text = index.c_str();
  // The pointer goes in holding the unit number as text, "3" for unit 3, and the service replaces
  // it. An unchanged pointer therefore means no answer.
  if (!Call(kServiceUnitText, &parameter, &text) || text == nullptr || text == index.c_str())
    return std::nullopt;
  return CString(text);
}

void EngineParameterSession::RequestServiceMode()
{
  int32_t value = 1;
  int32_t second = 0;
  Call(kServiceMode, &value, &second);
}
