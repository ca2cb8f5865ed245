// The clipboard: text and pictures. The window system here has no
// clipboard of its own, so this one lives in the process: what one part of
// the program puts there the others can take, until Clear or the next Set.
#pragma once

#include <memory>

#include "vcl/TBitmap.h"
#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"

#ifndef CF_TEXT
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_UNICODETEXT 13
#endif

namespace vcl {

class TClipboard : public TPersistent {
public:
  void Open() { ++openCount_; }
  void Close()
  {
    if (openCount_ > 0)
      --openCount_;
  }
  void Clear();
  bool HasFormat(unsigned format) const;

  UnicodeString AsText() const;
  void SetAsText(const UnicodeString& text);
  // A TGraphic or TPicture: kept as a bitmap.
  void Assign(TPersistent* Source) override;
  // A copy of the bitmap there, or null.
  std::unique_ptr<TBitmap> GetBitmap() const;

protected:
  // Into a TBitmap or TPicture.
  void AssignTo(TPersistent* Dest) override;

private:
  int openCount_ = 0;
  bool hasText_ = false;
  UnicodeString text_;
  std::unique_ptr<TBitmap> bitmap_;
};

// The process's clipboard.
TClipboard* Clipboard();

}  // namespace vcl
