// The pairing PIN in btpairing's profile ("Dialog", "PIN"), kept sealed by
// the platform's data protection; a PIN found there in clear is sealed on
// reading.
#pragma once

#include <afxwin.h>

#include <optional>

// The stored PIN; nothing when none is stored or it cannot be opened.
std::optional<CString> LoadStoredPin(CWinApp& app);
bool StorePin(CWinApp& app, const CString& pin);

// The PIN used before one is stored: the instrument's setting (HKLM
// "Software\ZRV", "BluetoothDefaultPIN"); empty when it is not set.
CString DefaultPin();
