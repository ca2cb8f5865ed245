// Fuzz target of the identification exchange: the bytes are the
// instrument's answers, read into the instrument's device-information block
// and into the desktop record (with the record's date). Any answers give one
// of the exchange's results and leave the record within its size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AnswerPort.h"
#include "DesktopIdentity.h"
#include "ZRVDevInfo.h"
#include "link/DevInfoBlock.h"
#include "link/TIdentDevCom.h"

namespace {

bool IsResult(int r)
{
  return r == TIdentDevCom::kOk || r == TIdentDevCom::kNoTypeByte || r == TIdentDevCom::kNoCodeByte ||
         r == TIdentDevCom::kNoRecord;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  TIdentDevCom identity;
  {
    TAnswerPort port(data, size);
    std::vector<uint8_t> block(devinfo::kSize, 0);
    if (!IsResult(identity.ReadDeviceIdentity(&port, block.data())))
      std::abort();
  }
  {
    TAnswerPort port(data, size);
    std::vector<uint8_t> record(zrvdevinfo::kSize, 0);
    if (!IsResult(ReadDesktopIdentity(identity, &port, record.data())))
      std::abort();
  }
  // The records' dates alone, as the two record lengths give them.
  int32_t seconds = 0;
  for (const int length : {11, 14})
    if (size >= static_cast<size_t>(length))
      (void)IdentificationRecordDate(data, length, seconds);
  return 0;
}
