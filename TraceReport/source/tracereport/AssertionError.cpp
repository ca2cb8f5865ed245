/*
 * Builds a four-line message from a failed check and throws it, with null texts turned into empty
 * ones.
 */
#include "tracereport/AssertionError.h"

AssertionError::~AssertionError() = default;

void ThrowAssertionError(const char* condition, const char* file, int line)
{
  throw AssertionError(std::string(condition ? condition : "") + "\n" + "File: " + (file ? file : "") + "\n" +
                       "Line:" + std::to_string(line) + "\n" + "Application will be closed");
}
