/*
 * Implements the base exception, whose what() ignores the stored message.
 */
#include "tracereport/TreportException.h"

namespace treport {

TreportException::~TreportException() = default;

const char* TreportException::what() const noexcept { return "TreportException"; }

}  // namespace treport
