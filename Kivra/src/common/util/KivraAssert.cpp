/*
 * Sends failed preconditions to one process-wide handler, held in an atomic so that threads may
 * swap it while others report.
 */
#include "common/util/KivraAssert.h"

#include <atomic>
#include <cstdio>

namespace Quendor {
namespace {

void printAssertion(const char* expression, const char* source)
{
  std::fprintf(stderr, "assertion failed: %s (%s)\n", expression, source);
}

std::atomic<AssertionHandler> g_handler{nullptr};

}  // namespace

void reportAssertion(const char* expression, const char* source)
{
  // Loaded once, so the null test and the call use the same handler.
  const AssertionHandler handler = g_handler.load();
  (handler != nullptr ? handler : printAssertion)(expression, source);
}

AssertionHandler setAssertionHandler(AssertionHandler handler) { return g_handler.exchange(handler); }

}  // namespace Quendor
