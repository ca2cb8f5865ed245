/*
 * Holds a window's traces, saves them under derived names and announces the window's end while the
 * traces still exist.
 */
#include "TfrmChild.h"

#include "TModuleFiles.h"

TfrmChild::~TfrmChild()
{
  if (OnClosing)
    OnClosing(this);
}

TRef* TfrmChild::AddRef(std::unique_ptr<TRef> ref)
{
  refs.push_back(std::move(ref));
  return refs.back().get();
}

bool TfrmChild::SaveAutomationTrace(const std::string& path)
{
  if (refs.empty())
    return true;
  std::string base = path;
  if (IsTemperatureWindow())
    base += "_T";
  // For "C:\a\run5" a temperature window is captioned "run5_T" and saves "run5_T.sor"; a 1550 nm
  // trace goes to "run5_1550.sor".
  const size_t cut = base.find_last_of('\\');
  Caption = cut == std::string::npos ? base : base.substr(cut + 1);
  bool ok = true;
  for (const auto& ref : refs) {
    if (ref->Copy)
      continue;
    std::string name = base;
    if (ref->Kind() != "TC")
      name += "_" + std::to_string(ref->Data()->GeneralParameters->NW);
    // SaveRef stands left of &&, so one failure does not keep the remaining traces from being
    // saved.
    ok = TModuleFiles::SaveRef(ref.get(), name + ".sor") && ok;
  }
  return ok;
}
