/*
 * Answers what() with the class name; GetMessage() carries the reason.
 */
#include "tracereport/ResourceException.h"

namespace treport {

ResourceException::~ResourceException() = default;

const char* ResourceException::what() const noexcept { return "ResourceException"; }

}  // namespace treport
