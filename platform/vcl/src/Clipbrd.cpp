/*
 * Keeps the clipboard content in one process-wide object that holds either a text or a bitmap.
 * SetAsText and Assign both clear first, so storing one kind discards the other, and HasFormat
 * reports which is there.
 */
#include "vcl/Clipbrd.h"

#include "vcl/TGraphic.h"
#include "vcl/TPicture.h"

namespace vcl {

TClipboard* Clipboard()
{
  // Never destroyed: a picture left there at exit must not reach the
  // drawing stand-in after it has shut down.
  static TClipboard* clipboard = new TClipboard;
  return clipboard;
}

void TClipboard::Clear()
{
  hasText_ = false;
  text_ = UnicodeString();
  bitmap_.reset();
}

bool TClipboard::HasFormat(unsigned format) const
{
  switch (format) {
  case CF_TEXT:
  case CF_UNICODETEXT:
    return hasText_;
  case CF_BITMAP:
    return bitmap_ != nullptr;
  default:
    return false;
  }
}

UnicodeString TClipboard::AsText() const { return hasText_ ? text_ : UnicodeString(); }

void TClipboard::SetAsText(const UnicodeString& text)
{
  Clear();
  text_ = text;
  hasText_ = true;
}

void TClipboard::Assign(TPersistent* Source)
{
  TGraphic* g = nullptr;
  if (auto* p = dynamic_cast<TPicture*>(Source))
    g = p->Graphic();
  else
    g = dynamic_cast<TGraphic*>(Source);
  // A picture without a graphic also ends here, before Clear, so the old content is not dropped at
  // this point.
  if (!g) {
    TPersistent::Assign(Source);
    return;
  }
  Clear();
  bitmap_ = std::make_unique<TBitmap>();
  bitmap_->Assign(g);
}

// The caller owns the returned copy; null means no bitmap is held.
std::unique_ptr<TBitmap> TClipboard::GetBitmap() const
{
  if (!bitmap_)
    return nullptr;
  auto b = std::make_unique<TBitmap>();
  b->Assign(bitmap_.get());
  return b;
}

void TClipboard::AssignTo(TPersistent* Dest)
{
  if (auto* p = dynamic_cast<TPicture*>(Dest)) {
    p->SetGraphic(bitmap_.get());
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(bitmap_.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace vcl
