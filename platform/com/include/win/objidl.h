// The task allocator, streams and persistence interfaces.
#pragma once

#include "win/unknwn.h"

// Declares the contracts by which memory, byte streams, file-backed objects and transferable data
// pass between components. In a data transfer the receiver describes what it wants in a FORMATETC,
// IDataObject::GetData fills a STGMEDIUM, the receiver reads the union member that tymed names,
// and ReleaseStgMedium ends the exchange. One such medium is an IStream, which adds positioning to
// the plain reads and writes of ISequentialStream. Strings handed out by these interfaces come
// from the task allocator, and the receiver frees them. Method order fixes the binary layout.
struct IMalloc : IUnknown {
  virtual void* STDMETHODCALLTYPE Alloc(SIZE_T cb) = 0;
  // A null pv allocates and a cb of 0 frees the block. When growing fails the result is null and
  // the old block is still owned, so don't overwrite the only pointer to it.
  virtual void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) = 0;
  virtual void STDMETHODCALLTYPE Free(void* pv) = 0;
  virtual SIZE_T STDMETHODCALLTYPE GetSize(void* pv) = 0;
  // Three answers: 1 for a block of this allocator, 0 for a foreign one, -1 when it cannot tell.
  virtual int STDMETHODCALLTYPE DidAlloc(void* pv) = 0;
  virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;
WIN_COM_UUID(IMalloc, 0x00000002, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// Stream access modes (grfMode).
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
#define STGM_FAILIFTHERE 0x00000000L
#define STGM_DIRECT 0x00000000L
#define STGM_TRANSACTED 0x00010000L

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_LOCKBYTES 3

#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1

#define STGC_DEFAULT 0
#define STGC_OVERWRITE 1

typedef struct tagSTATSTG {
  // Allocated for the caller, who frees it with CoTaskMemFree; pass STATFLAG_NONAME to Stat when
  // the name is not needed.
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;

struct ISequentialStream : IUnknown {
  // Fewer bytes than asked for can still be a success at the end of the stream, so trust pcbRead
  // and not cb.
  virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};
WIN_COM_UUID(ISequentialStream, 0x0c733a30, 0x2a1c, 0x11ce, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d)

struct IStream : ISequentialStream {
  // The move is signed, the resulting position unsigned. A move of 0 from STREAM_SEEK_CUR reports
  // the position without changing it.
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
  // Copies from the current position of this stream to that of pstm and advances both; rewind
  // first to copy the whole.
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                           ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  // The clone shares the bytes but has its own position, starting at this stream's current one.
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};
typedef IStream* LPSTREAM;
WIN_COM_UUID(IStream, 0x0000000c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IPersist : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};
WIN_COM_UUID(IPersist, 0x0000010c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IPersistFile : IPersist {
  // S_OK means changed and S_FALSE unchanged. Both pass SUCCEEDED, so compare with S_OK.
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
  // With fRemember the file becomes the object's current one; without it a copy is written and the
  // current file stays.
  virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR pszFileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) = 0;
};
WIN_COM_UUID(IPersistFile, 0x0000010b, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

inline constexpr IID IID_IMalloc = __uuidof(IMalloc);
inline constexpr IID IID_ISequentialStream = __uuidof(ISequentialStream);
inline constexpr IID IID_IStream = __uuidof(IStream);
inline constexpr IID IID_IPersist = __uuidof(IPersist);
inline constexpr IID IID_IPersistFile = __uuidof(IPersistFile);

// Data transfer: formats, storage media and the data object.
typedef WORD CLIPFORMAT;
#ifndef CF_HDROP
// Guarded because another header may define the same clipboard format number.
#define CF_HDROP 15
#endif

#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

// The values are single bits: a FORMATETC may offer several, e.g. TYMED_HGLOBAL | TYMED_ISTREAM is
// 5, while a filled STGMEDIUM names one.
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8

struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  // Null when the data does not depend on a target device.
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  // -1 stands for the whole content.
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

// Only the union member matching tymed is valid. A non-null pUnkForRelease means the provider
// keeps the storage, so freeing a member by hand instead of calling ReleaseStgMedium could free it
// twice.
typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
  };
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

struct IEnumFORMATETC : IUnknown {
  // S_FALSE means fewer than celt were delivered, and those in rgelt still count. A null
  // pceltFetched is allowed only when celt is 1.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppenum) = 0;
};
WIN_COM_UUID(IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IDataObject : IUnknown {
  // The provider allocates the medium and the caller releases it; GetDataHere instead writes into
  // a medium the caller supplies.
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  // With fRelease TRUE a successful call passes the medium to the object, and the caller must not
  // release it again.
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                            DWORD* pdwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
typedef IDataObject* LPDATAOBJECT;
WIN_COM_UUID(IDataObject, 0x0000010e, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

extern "C" {
// Frees what the medium holds (its global block, stream or file name), or
// only releases pUnkForRelease when one is set; the medium becomes TYMED_NULL.
void WINAPI ReleaseStgMedium(LPSTGMEDIUM pmedium);
}

inline constexpr IID IID_IEnumFORMATETC = __uuidof(IEnumFORMATETC);
inline constexpr IID IID_IDataObject = __uuidof(IDataObject);
