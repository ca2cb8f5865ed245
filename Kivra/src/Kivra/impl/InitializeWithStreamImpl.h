// The stream form of the object's initialisation: the trace is read from
// the stream the file manager hands over.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "Kivra/SorDataProvider.h"
#include "win/propsys.h"

class InitializeWithStreamImpl : public IInitializeWithStream, public virtual ShellExtBase, public SorDataProvider {
public:
  ~InitializeWithStreamImpl() override;

  STDMETHOD(Initialize)(IStream* pstream, DWORD grfMode) override;

protected:
  bool loadData(Quendor::Sor::ZrvSorData& data) override;
  void releaseSource() override;

private:
  IStream* m_Stream = nullptr;
};
