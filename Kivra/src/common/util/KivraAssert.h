// Failed preconditions: reported with their text and source, then the
// caller goes on with its fallback result (release and debug alike).
#pragma once

namespace Quendor {

using AssertionHandler = void (*)(const char* expression, const char* source);

// Reports a failed precondition to the current handler (stderr by default).
void reportAssertion(const char* expression, const char* source);
// Replaces the handler (nullptr: back to stderr); returns the previous one.
AssertionHandler setAssertionHandler(AssertionHandler handler);

}  // namespace Quendor

#define KIVRA_ASSERT(condition, source) ((condition) ? true : (::Quendor::reportAssertion(#condition, source), false))
