// The Bluetooth address family of Winsock, carried over loopback stream
// sockets, with device inquiry and service records.
//
// Each machine (machine root, standin/path.h) has a Bluetooth folder,
// "\Windows\Bluetooth" on the instrument and "C:\Windows\Bluetooth" on the
// desktop, whose file "devices.txt" is its device table: the machine's own
// radio and the devices in its range, one a line:
//
//   # comments and blank lines are skipped
//   local  00:80:98:00:00:01 "OTDR 1234"
//   device 00:11:22:33:44:55 "Desktop PC" "/host/path/of/its/Bluetooth/folder"
//
// Names are in double quotes when they hold blanks; the folder of a device
// is the Bluetooth folder of the machine that plays it (a device without one
// is seen by an inquiry but cannot be reached). A machine without a table,
// or without a "local" line, has no radio: Bluetooth sockets fail with
// WSAEAFNOSUPPORT and inquiries with WSASERVICE_NOT_FOUND. The table is read
// again on every call.
//
// An RFCOMM socket is a loopback TCP socket. bind() takes an RFCOMM channel
// of the machine (1 to 30, the lowest free one for channel 0) and writes the
// loopback port behind it into the Bluetooth folder ("rfcomm/<channel>"),
// so that a client in another process, or in this one, finds it. connect()
// reaches a channel of the local radio or of a device in range, given by
// number or, with channel 0, by the service class of a registered record.
// The client's radio address goes first over the stream, so accept() can
// name the peer; after that the bytes are the application's.
//
// Service records (WSASetService) are kept in the folder's "services/"; a
// record, like a channel, lives while the process that made it does.
#pragma once

#include <cstdint>

#include "win/winsock.h"

#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
#endif
typedef GUID* LPGUID;

#define AF_BTH 32
#define PF_BTH AF_BTH
#define BTHPROTO_RFCOMM 0x0003
#define BTHPROTO_L2CAP 0x0100
#define NS_BTH 16

#define BT_PORT_ANY 0
#define BT_PORT_MIN 1
#define BT_PORT_MAX 30

typedef ULONGLONG BTH_ADDR;

#pragma pack(push, 1)
typedef struct _SOCKADDR_BTH {
  USHORT addressFamily;
  BTH_ADDR btAddr;
  GUID serviceClassId;
  ULONG port;
} SOCKADDR_BTH, *PSOCKADDR_BTH;
#pragma pack(pop)

// {00001101-0000-1000-8000-00805F9B34FB}: the serial port service class.
inline constexpr GUID SerialPortServiceClass_UUID = {
    0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};

typedef struct _WSAVersion {
  DWORD dwVersion;
  int ecHow;
} WSAVERSION, *LPWSAVERSION;

typedef struct _AFPROTOCOLS {
  INT iAddressFamily;
  INT iProtocol;
} AFPROTOCOLS, *LPAFPROTOCOLS;

typedef struct _WSAQuerySetA {
  DWORD dwSize;
  LPSTR lpszServiceInstanceName;
  LPGUID lpServiceClassId;
  LPWSAVERSION lpVersion;
  LPSTR lpszComment;
  DWORD dwNameSpace;
  LPGUID lpNSProviderId;
  LPSTR lpszContext;
  DWORD dwNumberOfProtocols;
  LPAFPROTOCOLS lpafpProtocols;
  LPSTR lpszQueryString;
  DWORD dwNumberOfCsAddrs;
  LPCSADDR_INFO lpcsaBuffer;
  DWORD dwOutputFlags;
  LPBLOB lpBlob;
} WSAQUERYSETA, *PWSAQUERYSETA, *LPWSAQUERYSETA;

typedef struct _WSAQuerySetW {
  DWORD dwSize;
  LPWSTR lpszServiceInstanceName;
  LPGUID lpServiceClassId;
  LPWSAVERSION lpVersion;
  LPWSTR lpszComment;
  DWORD dwNameSpace;
  LPGUID lpNSProviderId;
  LPWSTR lpszContext;
  DWORD dwNumberOfProtocols;
  LPAFPROTOCOLS lpafpProtocols;
  LPWSTR lpszQueryString;
  DWORD dwNumberOfCsAddrs;
  LPCSADDR_INFO lpcsaBuffer;
  DWORD dwOutputFlags;
  LPBLOB lpBlob;
} WSAQUERYSETW, *PWSAQUERYSETW, *LPWSAQUERYSETW;

// The smallest dwSize a query set may give: the size of the original's
// 32-bit structure.
#define WSAQUERYSET_MIN_SIZE 60

// The blob of a service record given to WSASetService: the SDP record
// (ulRecordLength bytes from pRecord) and, in the slot pRecordHandle points
// to, the handle the registration gives back.
typedef struct _BTHNS_SETBLOB {
  ULONG* pSdpVersion;
  ULONG* pRecordHandle;
  ULONG Reserved[4];
  ULONG fSecurity;
  ULONG fOptions;
  ULONG ulRecordLength;
  UCHAR pRecord[1];
} BTHNS_SETBLOB, *PBTHNS_SETBLOB;

#define BTH_SDP_VERSION 1

typedef enum _WSAESETSERVICEOP {
  RNRSERVICE_REGISTER = 0,
  RNRSERVICE_DEREGISTER = 1,
  RNRSERVICE_DELETE = 2,
} WSAESETSERVICEOP;

// Lookup control flags.
#define LUP_DEEP 0x0001
#define LUP_CONTAINERS 0x0002
#define LUP_NOCONTAINERS 0x0004
#define LUP_RETURN_NAME 0x0010
#define LUP_RETURN_TYPE 0x0020
#define LUP_RETURN_VERSION 0x0040
#define LUP_RETURN_COMMENT 0x0080
#define LUP_RETURN_ADDR 0x0100
#define LUP_RETURN_BLOB 0x0200
#define LUP_RETURN_ALL 0x0FF0
#define LUP_FLUSHCACHE 0x1000
#define LUP_RES_SERVICE 0x8000

// Opaque protocol information (no provider is ever chosen by it here).
typedef struct _WSAPROTOCOL_INFOA WSAPROTOCOL_INFOA, *LPWSAPROTOCOL_INFOA;
typedef struct _WSAPROTOCOL_INFOW WSAPROTOCOL_INFOW, *LPWSAPROTOCOL_INFOW;

extern "C" {
// Register: a record with the service class, instance name, comment, the
// first CSADDR_INFO's local address (the channel) and, from a BTHNS_SETBLOB
// blob, the SDP record; the new handle goes to the blob's handle slot.
// Delete (or deregister): the record whose handle the blob's slot holds, or
// every record of this process with the instance name and class.
INT WINAPI WSASetServiceW(LPWSAQUERYSETW lpqsRegInfo, WSAESETSERVICEOP essoperation, DWORD dwControlFlags);
INT WINAPI WSASetServiceA(LPWSAQUERYSETA lpqsRegInfo, WSAESETSERVICEOP essoperation, DWORD dwControlFlags);

// NS_BTH only. With LUP_CONTAINERS: the devices of the device table, each
// result its name and its address (remote address; local address the
// radio's). Without: the service records of the device that lpszContext
// names ("(XX:XX:XX:XX:XX:XX)", the local radio when absent), filtered by
// lpServiceClassId when given; each result the instance name, comment,
// address with the channel and the SDP record as blob.
INT WINAPI WSALookupServiceBeginA(LPWSAQUERYSETA lpqsRestrictions, DWORD dwControlFlags, LPHANDLE lphLookup);
INT WINAPI WSALookupServiceBeginW(LPWSAQUERYSETW lpqsRestrictions, DWORD dwControlFlags, LPHANDLE lphLookup);
// The next result into the caller's buffer (the query set first, then what
// its pointers point to). WSA_E_NO_MORE after the last; WSAEFAULT with the
// length needed in *lpdwBufferLength when the buffer is too small (the
// result is kept for the next call).
INT WINAPI WSALookupServiceNextA(HANDLE hLookup, DWORD dwControlFlags, LPDWORD lpdwBufferLength,
                                 LPWSAQUERYSETA lpqsResults);
INT WINAPI WSALookupServiceNextW(HANDLE hLookup, DWORD dwControlFlags, LPDWORD lpdwBufferLength,
                                 LPWSAQUERYSETW lpqsResults);
INT WINAPI WSALookupServiceEnd(HANDLE hLookup);

// AF_BTH: "(XX:XX:XX:XX:XX:XX)", followed by ":<channel>" when the port is
// not 0. AF_INET: "a.b.c.d", with ":<port>" when not 0. The length counts
// the terminator; WSAEFAULT with the length needed when it does not fit.
INT WINAPI WSAAddressToStringA(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOA lpProtocolInfo,
                               LPSTR lpszAddressString, LPDWORD lpdwAddressStringLength);
INT WINAPI WSAAddressToStringW(LPSOCKADDR lpsaAddress, DWORD dwAddressLength, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                               LPWSTR lpszAddressString, LPDWORD lpdwAddressStringLength);
// The reverse: for AF_BTH the address with or without the parentheses and
// an optional ":<channel>"; for AF_INET "a.b.c.d[:port]". WSAEINVAL for a
// text that is no address, WSAEFAULT (and the size needed) for a short
// output.
INT WINAPI WSAStringToAddressA(LPSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOA lpProtocolInfo,
                               LPSOCKADDR lpAddress, LPINT lpAddressLength);
INT WINAPI WSAStringToAddressW(LPWSTR AddressString, INT AddressFamily, LPWSAPROTOCOL_INFOW lpProtocolInfo,
                               LPSOCKADDR lpAddress, LPINT lpAddressLength);
}

#define WSASetService WSASetServiceW
#define WSALookupServiceBegin WSALookupServiceBeginW
#define WSALookupServiceNext WSALookupServiceNextW
#define WSAAddressToString WSAAddressToStringW
#define WSAStringToAddress WSAStringToAddressW
typedef WSAQUERYSETW WSAQUERYSET;
typedef LPWSAQUERYSETW LPWSAQUERYSET;
typedef PWSAQUERYSETW PWSAQUERYSET;
