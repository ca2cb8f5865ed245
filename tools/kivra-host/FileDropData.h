// A selection as the file manager hands it to IShellExtInit: CF_HDROP in a
// fresh global block for every request (the callee releases the medium).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "win/heap.h"
#include "win/objidl.h"
#include "win/shellapi.h"

// Offers the selection in one format through GetData; the other data calls answer E_NOTIMPL. The
// creator owns the object and must keep it alive for as long as a handler holds a pointer to it.
class FileDropData final : public IDataObject {
public:
  explicit FileDropData(std::vector<std::u16string> names) : m_Names(std::move(names)) {}
  STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
  {
    *ppv = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject) ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants and Release deletes nothing, so QueryInterface can hand out this
  // without counting.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) override
  {
    // tymed is a set of bits: a caller may accept several media, and the global block needs only
    // to be among them.
    if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
      return static_cast<HRESULT>(0x80040064);  // DV_E_FORMATETC
    // Each name ends in a null and one more null ends the list. The names "a" and "bc" take 2 + 3
    // + 1 = 6 units, 12 bytes after the header.
    std::u16string list;
    for (const auto& n : m_Names)
      list += n + u'\0';
    list += u'\0';
    const size_t size = sizeof(DROPFILES) + list.size() * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* head = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is the list's offset from the start of the block, and fWide marks the names as
    // UTF-16.
    head->pFiles = sizeof(DROPFILES);
    head->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(head) + sizeof(DROPFILES), list.data(), list.size() * sizeof(char16_t));
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHOD(QueryGetData)(FORMATETC*) override { return E_NOTIMPL; }
  STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHOD(EnumFormatEtc)(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(DUnadvise)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
  std::vector<std::u16string> m_Names;
};
