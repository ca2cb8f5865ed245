// The data-protection calls: a secret sealed with a key of the machine, so
// that what a program stores (a PIN in its profile) is never kept in clear.
//
// The machine key is 32 random bytes in "\Windows\System\protect.key" of the
// machine's root (made on first use, readable by its owner only). A blob is
// "DPB1", a 12-byte nonce, the data sealed with AES-256-GCM and its 16-byte
// tag; the description and the optional entropy are bound into the tag, so
// a blob opens only with the same entropy on the same machine. Output blobs
// are allocated with LocalAlloc and freed with LocalFree.
#pragma once

#include "win/types.h"

typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB, CRYPT_INTEGER_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

extern "C" {
// FALSE with ERROR_INVALID_PARAMETER for a missing input or output, or
// ERROR_ACCESS_DENIED when the machine key cannot be made or read.
BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                             PVOID pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
// FALSE with ERROR_INVALID_DATA for a blob that is not one of this machine's
// (or was changed, or is opened with other entropy). The description, when
// asked for, is LocalAlloc'ed.
BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                               PVOID pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
}
