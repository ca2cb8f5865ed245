/*
 * Holds one reference to the host's stream from Initialize until releaseSource, and parses the
 * trace from it when loadData is called.
 */
#include "InitializeWithStreamImpl.h"

#include "Kivra/SorStream.h"
#include "common/sor/SorFileException.h"
#include "win/error.h"

InitializeWithStreamImpl::~InitializeWithStreamImpl() { releaseSource(); }

STDMETHODIMP InitializeWithStreamImpl::Initialize(IStream* pstream, DWORD grfMode)
{
  // One stream at a time: a second call is refused until releaseSource has cleared the pointer.
  if (m_Stream)
    return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
  if (grfMode & STGM_READWRITE)
    return STG_E_ACCESSDENIED;
  if (!pstream)
    return E_INVALIDARG;
  HRESULT hr = pstream->QueryInterface(IID_IStream, reinterpret_cast<void**>(&m_Stream));
  if (FAILED(hr)) {
    // Left null so that a later Initialize is not refused.
    m_Stream = nullptr;
    return hr;
  }
  setSource();
  return S_OK;
}

bool InitializeWithStreamImpl::loadData(Quendor::Sor::ZrvSorData& data)
{
  if (!m_Stream)
    return false;
  SorStream file(m_Stream);
  try {
    // Only SorFileException counts as an unreadable trace; other exceptions go on to the caller.
    data.read(file);
  } catch (const Quendor::Sor::SorFileException&) {
    return false;
  }
  return true;
}

void InitializeWithStreamImpl::releaseSource()
{
  if (m_Stream) {
    m_Stream->Release();
    m_Stream = nullptr;
  }
}
