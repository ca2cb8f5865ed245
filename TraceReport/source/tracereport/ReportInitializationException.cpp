/*
 * Reports a failed report-builder construction under a fixed class name, apart from its message.
 */
#include "tracereport/ReportInitializationException.h"

namespace treport {

ReportInitializationException::~ReportInitializationException() = default;

const char* ReportInitializationException::what() const noexcept { return "ReportInitializationException"; }

}  // namespace treport
