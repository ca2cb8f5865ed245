// A block of UTF-8 text across its band, never split across pages.
#pragma once

#include <string>

#include "rengine/Printable.h"

namespace rengine {

class Text : public Printable {
public:
  Text(std::string text, int alignmentHorizontal, int alignmentVertical, int style);

  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override;

private:
  std::string _text;
  Alignment _alignment;
  int _style;
};

}  // namespace rengine
