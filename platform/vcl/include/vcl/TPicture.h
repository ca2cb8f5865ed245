// Holds one graphic of any kind; files choose the kind by extension
// (.bmp, .png, .jpg/.jpeg, .gif).
#pragma once

#include <memory>

#include "vcl/TBitmap.h"
#include "vcl/TGraphic.h"

namespace vcl {

class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;

  TGraphic* Graphic() { return graphic_.get(); }
  // Keeps a copy of the graphic (null empties the picture).
  void SetGraphic(TGraphic* graphic);
  // The graphic as a bitmap: any other graphic is replaced by a bitmap of it.
  TBitmap* Bitmap();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // An unknown extension throws EInvalidGraphic.
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  void Changed();
  std::unique_ptr<TGraphic> graphic_;
};

// A new, empty graphic of the class that files with this extension hold
// (".png" …), or null.
std::unique_ptr<TGraphic> NewGraphicForExtension(const UnicodeString& extension);

}  // namespace vcl
