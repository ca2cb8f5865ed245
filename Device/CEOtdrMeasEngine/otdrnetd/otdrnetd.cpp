// The Bluetooth bridge program: started without arguments, it serves peers
// until it is ended from outside.
#include "OtdrBridge.h"
#include "toolcli/ToolCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{
    "otdrnetd", "",          "The instrument's Bluetooth bridge: serves peers until it is ended from outside.",
    {},         "otdrnetd",  0,
    0,          "no operand"};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  OtdrBridge bridge;
  return bridge.Run();
}
