/*
 * Holds one graphic of whichever image class fits and tells its owner through OnChange when that
 * graphic is replaced. The picture owns its graphic: graphics given to it are cloned, so the
 * caller keeps its own. File loading and saving pick the class by file extension from one table,
 * and saving converts when the extension names another format than the one held.
 */
#include "vcl/TPicture.h"

#include "vcl/Exception.h"
#include "vcl/FileUtils.h"
#include "vcl/StringFunctions.h"
#include "vcl/TGIFImage.h"
#include "vcl/TJPEGImage.h"
#include "vcl/TPngImage.h"

namespace vcl {

namespace {

struct FormatRow {
  const char16_t* extension;
  // A plain function pointer; Make supplies one instance per class, so a new format needs one more
  // row and no other change to the lookup.
  std::unique_ptr<TGraphic> (*make)();
};

template <class T>
std::unique_ptr<TGraphic> Make()
{
  return std::make_unique<T>();
}

const FormatRow kFormats[] = {
    {u".bmp", Make<TBitmap>},     {u".png", Make<TPngImage>}, {u".jpg", Make<TJPEGImage>},
    {u".jpeg", Make<TJPEGImage>}, {u".gif", Make<TGIFImage>},
};

// A copy of a graphic of the same class.
std::unique_ptr<TGraphic> Clone(TGraphic* g)
{
  std::unique_ptr<TGraphic> r;
  // A class not tested for here is copied into a plain bitmap, so a further image class needs its
  // own branch to keep its type.
  if (dynamic_cast<TPngImage*>(g))
    r = std::make_unique<TPngImage>();
  else if (dynamic_cast<TJPEGImage*>(g))
    r = std::make_unique<TJPEGImage>();
  else if (dynamic_cast<TGIFImage*>(g))
    r = std::make_unique<TGIFImage>();
  else
    r = std::make_unique<TBitmap>();
  r->Assign(g);
  r->SetTransparent(g->Transparent());
  return r;
}

}  // namespace

std::unique_ptr<TGraphic> NewGraphicForExtension(const UnicodeString& extension)
{
  // SameText ignores case, so ".PNG" finds the ".png" row. The extension includes its dot. Null
  // means that no row matched.
  for (const FormatRow& row : kFormats)
    if (SameText(extension, row.extension))
      return row.make();
  return nullptr;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TPicture::SetGraphic(TGraphic* graphic)
{
  // Setting the graphic already held changes nothing and fires no event.
  if (graphic == graphic_.get())
    return;
  graphic_ = graphic ? Clone(graphic) : nullptr;
  Changed();
}

TBitmap* TPicture::Bitmap()
{
  if (auto* b = dynamic_cast<TBitmap*>(graphic_.get()))
    return b;
  // Converts what is held into a bitmap for good: the earlier graphic is dropped, and an empty
  // picture gains an empty bitmap. The new one is filled before graphic_ is replaced, since the
  // old graphic is its source. The picture keeps ownership of the returned pointer.
  auto b = std::make_unique<TBitmap>();
  if (graphic_)
    b->Assign(graphic_.get());
  graphic_ = std::move(b);
  Changed();
  return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::LoadFromFile(const UnicodeString& fileName)
{
  UnicodeString ext = ExtractFileExt(fileName);
  std::unique_ptr<TGraphic> g = NewGraphicForExtension(ext);
  if (!g)
    throw EInvalidGraphic(UnicodeString(u"Unknown picture file extension (") + ext + u")");
  // Loads into a separate object first, so an exception leaves the present graphic in place and
  // fires no OnChange.
  g->LoadFromFile(fileName);
  graphic_ = std::move(g);
  Changed();
}

void TPicture::SaveToFile(const UnicodeString& fileName)
{
  // An empty picture writes no file, and its file name is not checked either.
  if (!graphic_)
    return;
  UnicodeString ext = ExtractFileExt(fileName);
  std::unique_ptr<TGraphic> g = NewGraphicForExtension(ext);
  if (!g)
    throw EInvalidGraphic(UnicodeString(u"Unknown picture file extension (") + ext + u")");
  // Written in the format the extension names.
  g->Assign(graphic_.get());
  g->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* Source)
{
  if (!Source) {
    SetGraphic(nullptr);
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(p->Graphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest)
{
  if (auto* g = dynamic_cast<TGraphic*>(Dest)) {
    g->Assign(graphic_.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace vcl
