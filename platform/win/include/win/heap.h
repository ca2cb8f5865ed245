// Local and global memory blocks.
//
// Every block is kept in one table, so that freeing, sizing or locking
// something that is not a live block fails with ERROR_INVALID_HANDLE instead
// of damaging the heap (a block freed twice included).
//
// - Fixed blocks (LMEM_FIXED, GMEM_FIXED): the handle is the pointer to the
//   memory. LocalLock/GlobalLock give the pointer itself.
// - Moveable blocks (LMEM_MOVEABLE, GMEM_MOVEABLE): the handle is not a
//   pointer; Lock gives the memory and counts the locks, Unlock counts them
//   down (FALSE with last error NO_ERROR once the count reaches 0, FALSE with
//   ERROR_NOT_LOCKED when it was 0; Unlock of a fixed block is FALSE with
//   NO_ERROR, as it is never locked). ReAlloc
//   may move an unlocked moveable block; a locked one grows only in place,
//   which here means not at all (ERROR_NOT_ENOUGH_MEMORY). A moveable block of 0 bytes has no
//   memory: Lock gives null.
// - ReAlloc of a fixed block grows it only with LMEM_MOVEABLE/GMEM_MOVEABLE
//   in the flags (it may then move); otherwise growing fails with
//   ERROR_NOT_ENOUGH_MEMORY and the block stays as it was. ZEROINIT in the
//   flags zeroes the bytes gained. LMEM_MODIFY/GMEM_MODIFY is refused with
//   ERROR_INVALID_PARAMETER.
// - Free returns null on success and the handle on failure.
// - Size gives the size asked for (0 and ERROR_INVALID_HANDLE for a handle
//   that is not a block).
#pragma once

#include "win/types.h"

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

extern "C" {
HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
HLOCAL WINAPI LocalFree(HLOCAL hMem);
SIZE_T WINAPI LocalSize(HLOCAL hMem);
LPVOID WINAPI LocalLock(HLOCAL hMem);
BOOL WINAPI LocalUnlock(HLOCAL hMem);

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
}
