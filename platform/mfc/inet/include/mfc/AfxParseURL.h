// Splits an address into its service, server, object and port:
// "scheme://[user[:password]@]server[:port][/object]". The object is "/"
// when the address has none; the port is the scheme's default unless given.
// FALSE (and AFX_INET_SERVICE_UNK) for an address of no known scheme, with
// no server or with a port that is no number of 1 to 65535.
#pragma once

#include "mfc/CString.h"
#include "win/wininet.h"

#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_HTTPS 0x1002
#define AFX_INET_SERVICE_FILE 0x1003
#define AFX_INET_SERVICE_UNK 0x1000

BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort);
