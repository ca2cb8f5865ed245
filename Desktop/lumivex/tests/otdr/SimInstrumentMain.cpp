// The simulated instrument behind "COM3" of a machine, for runs of the
// program itself: started beside it with the machine's WIN_ROOT, it serves
// the line until it is ended.
#include <windows.h>

#include "SerialInstrument.h"
#include "win/serial.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
  win::serial::PseudoTerminal line(u"COM3");
  if (!line.IsOpen())
    return 1;
  SerialInstrument instrument(line);
  if (!instrument.Ready())
    return 2;
  for (;;)
    Sleep(1000);
}
