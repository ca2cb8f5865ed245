/*
 * Routes files and resources to the stream methods of the concrete graphic, so a new format has to
 * supply only LoadFromStream and SaveToStream. Changed passes a modification on to whoever set
 * OnChange.
 */
#include "vcl/TGraphic.h"

#include "ReplacingSave.h"
#include "vcl/Exception.h"
#include "win/rsrc.h"

namespace vcl {

void TGraphic::LoadFromFile(const UnicodeString& fileName)
{
  // Other programs may read the file meanwhile but not write to it.
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TGraphic::SaveToFile(const UnicodeString& fileName)
{
  SaveReplacing(fileName, [&](TStream* f) { SaveToStream(f); });
}

void TGraphic::LoadFromResourceName(HINSTANCE instance, const UnicodeString& name)
{
  TResourceStream s(instance, name, RT_RCDATA);
  LoadFromStream(&s);
}

void TGraphic::LoadFromResourceID(HINSTANCE instance, int id)
{
  TResourceStream s(instance, id, RT_RCDATA);
  LoadFromStream(&s);
}

void TGraphic::Changed()
{
  if (OnChange)
    OnChange(this);
}

}  // namespace vcl
