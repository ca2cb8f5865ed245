// The class library's internet classes over WinInet (platform/net): a
// session, its HTTP connections and requests, their failures, and URL
// splitting. A library of its own (platform_mfc_inet), so that programs
// without them do not bring in the HTTP client.
#pragma once

#include "mfc/AfxParseURL.h"
#include "mfc/CHttpConnection.h"
#include "mfc/CHttpFile.h"
#include "mfc/CInternetException.h"
#include "mfc/CInternetSession.h"
