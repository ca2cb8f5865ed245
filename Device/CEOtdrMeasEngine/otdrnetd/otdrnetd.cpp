// The Bluetooth bridge program: started without arguments, it serves peers
// until it is ended from outside.
#include "OtdrBridge.h"

int main()
{
  OtdrBridge bridge;
  return bridge.Run();
}
