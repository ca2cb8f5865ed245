// The preview handler of the preview pane: one pane window inside the
// host's window, showing the object's trace.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "Kivra/impl/PreviewPane.h"
#include "win/ocidl.h"
#include "win/oleidl.h"
#include "win/shobjidl.h"

// ShellExtBase is a virtual base, so the feature added in the constructor lands in the one copy
// shared with the object's other handlers.
class PreviewHandlerImpl : public IPreviewHandler,
                           public IOleWindow,
                           public IObjectWithSite,
                           public virtual ShellExtBase {
public:
  PreviewHandlerImpl() { addFeature(FeaturePreview); }
  ~PreviewHandlerImpl() override;

  STDMETHOD(SetWindow)(HWND hwnd, const RECT* prc) override;
  STDMETHOD(SetRect)(const RECT* prc) override;
  // Fails until SetWindow has supplied a parent.
  STDMETHOD(DoPreview)() override;
  STDMETHOD(Unload)() override;
  STDMETHOD(SetFocus)() override;
  STDMETHOD(QueryFocus)(HWND* phwnd) override;
  STDMETHOD(TranslateAccelerator)(struct tagMSG* pmsg) override;
  STDMETHOD(GetWindow)(HWND* phwnd) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
  STDMETHOD(SetSite)(IUnknown* pUnkSite) override;
  STDMETHOD(GetSite)(REFIID riid, void** ppvSite) override;

  const PreviewPane& getPane() const { return m_Pane; }

private:
  // A counted reference, taken by SetSite and released by the next SetSite or the destructor.
  IUnknown* m_Site = nullptr;
  // Remembers parent and rectangle before its window exists; the window is made only in DoPreview.
  PreviewPane m_Pane;
};
