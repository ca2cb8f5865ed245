/*
 * Each constructor takes ownership of one payload; a null ref is accepted, null trace data is
 * fatal.
 */
#include "appcore/TMeasureMessagesData.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "TMeasureMessagesData.h";
}

TMeasureMessagesData::TMeasureMessagesData(std::unique_ptr<CRef> ref) : ref_(std::move(ref)) {}

TMeasureMessagesData::TMeasureMessagesData(std::unique_ptr<TSorData> measData) : sorData_(std::move(measData))
{
  // The member is checked because the move has emptied measData.
  FATAL_ASSERT_TEXT(sorData_ != nullptr, "measData");
}
