// The extension's one creatable class: every file-manager feature for trace
// files on one object, initialised by a path, a stream or a selection.
#pragma once

#include <atl/atlcom.h>

#include "Kivra/IKivraShellExt.h"
#include "Kivra/impl/ColumnsImpl.h"
#include "Kivra/impl/IconImpl.h"
#include "Kivra/impl/ImageImpl.h"
#include "Kivra/impl/InitializeWithStreamImpl.h"
#include "Kivra/impl/PersistFileImpl.h"
#include "Kivra/impl/PreviewHandlerImpl.h"
#include "Kivra/impl/PropSheetImpl.h"
#include "Kivra/impl/PropStoreCapabilitiesImpl.h"
#include "Kivra/impl/PropStoreImpl.h"
#include "Kivra/impl/ShellExtInitImpl.h"
#include "Kivra/impl/ThumbnailImpl.h"
#include "Kivra/impl/TooltipsImpl.h"

class CKivraShellExt : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                       public ATL::CComCoClass<CKivraShellExt, &CLSID_KivraShellExt>,
                       public IKivraShellExt,
                       public PersistFileImpl,
                       public InitializeWithStreamImpl,
                       public ShellExtInitImpl,
                       public TooltipsImpl,
                       public PropSheetImpl,
                       public IconImpl,
                       public ImageImpl,
                       public ThumbnailImpl,
                       public PreviewHandlerImpl,
                       public ColumnsImpl,
                       public PropStoreCapabilitiesImpl,
                       public PropStoreImpl {
public:
  BEGIN_COM_MAP(CKivraShellExt)
  COM_INTERFACE_ENTRY(IKivraShellExt)
  COM_INTERFACE_ENTRY(IShellExtInit)
  COM_INTERFACE_ENTRY(IPersistFile)
  COM_INTERFACE_ENTRY(IInitializeWithStream)
  COM_INTERFACE_ENTRY(IQueryInfo)
  COM_INTERFACE_ENTRY(IShellPropSheetExt)
  COM_INTERFACE_ENTRY(IExtractIconW)
  COM_INTERFACE_ENTRY(IExtractImage)
  COM_INTERFACE_ENTRY(IThumbnailProvider)
  COM_INTERFACE_ENTRY(IPreviewHandler)
  COM_INTERFACE_ENTRY(IOleWindow)
  COM_INTERFACE_ENTRY(IObjectWithSite)
  COM_INTERFACE_ENTRY(IColumnProvider)
  COM_INTERFACE_ENTRY(IPropertyStoreCapabilities)
  COM_INTERFACE_ENTRY(IPropertyStore)
  END_COM_MAP()

  STDMETHOD(GetSupportedFeatures)(int* features) override;

  // Every part's own step, in base order.
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  // The stream provider's trace when it has a source, else the path's.
  bool hasValidData();
  Quendor::Sor::ZrvSorData& getData();

private:
  SorDataProvider& activeProvider();
};

// The object an interface part belongs to.
CKivraShellExt* kivraShellExt(ShellExtBase* part);
