// Serial ports over the host's terminals (termios).
//
// A port is a stream driver (win/device.h): CreateFile("COM3:") opens it
// and ReadFile, WriteFile and CloseHandle work on the handle; the comm calls
// below reach the same open. The drivers COM1: to COM9: are registered when
// this library loads. A port name maps to a host terminal device: first the
// mappings this process made (win::serial::MapPort), then the file
// ports.txt of the machine's folder "\Windows\Serial" (instrument) or
// "C:\Windows\Serial" (desktop), one "COM3 /dev/ttyUSB0" a line. A port without a
// device fails to open with ERROR_FILE_NOT_FOUND; a port open already (on
// the machine) with ERROR_ACCESS_DENIED.
//
// Read time-outs follow COMMTIMEOUTS as the original does: a total limit of
// multiplier x bytes + constant, an interval limit between two bytes after
// the first, MAXDWORD/0/0 for "what is there now", and MAXDWORD/MAXDWORD/c
// for "wait up to c for the first byte, then return". A read that runs out
// of time succeeds with the bytes it has. A thread asked to stop (win/
// thread.h) is woken and its read fails with ERROR_OPERATION_ABORTED.
//
// Modem lines: RTS and DTR follow the device-control block and
// EscapeCommFunction. A terminal that carries them (a real serial device)
// gets them; for every port the state is also written to the machine's
// "Serial\<name>.lines" beside ports.txt, with a count of the times each
// line was raised, so that the other end of a pseudo-terminal (which cannot
// carry modem lines) sees them (win::serial::ReadModemLines).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "win/types.h"

#ifndef MAXDWORD
#define MAXDWORD 0xffffffffu
#endif

#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200
#define CBR_128000 128000
#define CBR_256000 256000

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02

#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

// EscapeCommFunction.
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7
#define SETBREAK 8
#define CLRBREAK 9

// PurgeComm.
#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

// ClearCommError.
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010

#define PST_RS232 0x00000001

typedef struct _DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
} DCB, *LPDCB;

typedef struct _COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMMCONFIG {
  DWORD dwSize;
  WORD wVersion;
  WORD wReserved;
  DCB dcb;
  DWORD dwProviderSubType;
  DWORD dwProviderOffset;
  DWORD dwProviderSize;
  WCHAR wcProviderData[1];
} COMMCONFIG, *LPCOMMCONFIG;

typedef struct _COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

extern "C" {
BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);
// Baud rates the host has a speed for (110 to 4000000); other values fail
// with ERROR_INVALID_PARAMETER, as do byte sizes outside 5..8.
BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
// The queue sizes are kept; the host's queues are its own.
BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags);
BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
// The configuration a port takes when it is next opened in this process
// ("COM3", "COM3:" or "\\.\COM3").
BOOL WINAPI SetDefaultCommConfigA(LPCSTR lpszName, LPCOMMCONFIG lpCC, DWORD dwSize);
BOOL WINAPI SetDefaultCommConfigW(LPCWSTR lpszName, LPCOMMCONFIG lpCC, DWORD dwSize);
BOOL WINAPI GetDefaultCommConfigA(LPCSTR lpszName, LPCOMMCONFIG lpCC, LPDWORD lpdwSize);
BOOL WINAPI GetDefaultCommConfigW(LPCWSTR lpszName, LPCOMMCONFIG lpCC, LPDWORD lpdwSize);
}

#define SetDefaultCommConfig SetDefaultCommConfigW
#define GetDefaultCommConfig GetDefaultCommConfigW

namespace win::serial {

// The port name (as CreateFile takes it, "COM3:" or "COM3") to a host
// terminal device, for this process; an empty device removes the mapping.
void MapPort(std::u16string_view name, const std::filesystem::path& device);
// The device a port opens, empty when none.
std::filesystem::path PortDevice(std::u16string_view name);
// The machine's folder of the mapping and line files.
std::filesystem::path SerialFolder();

struct ModemLines {
  bool rts = false;
  bool dtr = false;
  uint32_t rtsRaised = 0;  // times RTS went on since the port was first opened
  uint32_t dtrRaised = 0;
};
// The lines of a port as its last opener set them; false when it was never
// opened on this machine.
bool ReadModemLines(std::u16string_view name, ModemLines& lines);

// A pseudo-terminal pair for tests: the port side is mapped to a port name
// (in this process and in the machine's ports.txt); this object is the other
// end, where the simulated instrument sits.
class PseudoTerminal {
public:
  explicit PseudoTerminal(std::u16string_view portName);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool IsOpen() const { return master_ >= 0; }
  const std::filesystem::path& DevicePath() const { return device_; }
  // Bytes from the port, waiting at most timeoutMs for the first; then
  // whatever follows without a pause longer than gapMs, up to size.
  size_t Read(void* buffer, size_t size, int timeoutMs, int gapMs = 20);
  // Writes all bytes to the port side; false on failure.
  bool Write(const void* data, size_t size);
  bool Lines(ModemLines& lines) const;

private:
  std::u16string name_;
  std::filesystem::path device_;
  int master_ = -1;
  int hold_ = -1;
};

}  // namespace win::serial
