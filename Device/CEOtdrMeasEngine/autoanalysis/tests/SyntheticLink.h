// A trace acquired by the fibre model from a link description given as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "SyntheticTrace.h"

inline ::testing::AssertionResult MakeSyntheticTrace(const std::string& description, TSorData& trace)
{
  LinkDescription link;
  std::string error;
  if (!ParseLinkDescription(description, link, error))
    return ::testing::AssertionFailure() << error;
  FillSorData(AcquireSyntheticTrace(link), 1, 2, trace);
  return ::testing::AssertionSuccess();
}
