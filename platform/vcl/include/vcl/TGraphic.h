// Images that a canvas can draw and that load from and save to files and
// streams. Files are Windows paths (standin/path.h).
#pragma once

#include "vcl/Exception.h"
#include "vcl/TObject.h"
#include "vcl/TStream.h"
#include "vcl/Types.h"
#include "vcl/UnicodeString.h"
#include "win/types.h"

namespace vcl {

class TCanvas;

class TGraphic : public TPersistent {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool transparent) { transparent_ = transparent; }

  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName);
  // An RCDATA resource (a BITMAP resource for TBitmap).
  virtual void LoadFromResourceName(HINSTANCE instance, const UnicodeString& name);
  virtual void LoadFromResourceID(HINSTANCE instance, int id);

  // Draws the image into rect (scaled to it) on the canvas.
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;

  TNotifyEvent OnChange;

protected:
  void Changed();
  bool transparent_ = false;
};

}  // namespace vcl
