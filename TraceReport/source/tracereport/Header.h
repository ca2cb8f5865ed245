// The page header: a line of text on a rule across the page and the logo at
// the right margin.
#pragma once

#include <string>

#include "rengine/ImageData.h"
#include "rengine/Printable.h"

namespace treport {

class Header : public rengine::Printable {
public:
  Header(std::string text, double height, bool hasLogo, const ImageData& logo);
  void Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
             const rengine::PageContext& context) override;

private:
  std::string _text;
  double _height;
  bool _hasLogo;
  ImageData _logo;
};

// The page footer: a rule across the page and a line of text below it.
class Footer : public rengine::Printable {
public:
  Footer(std::string text, double height);
  void Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
             const rengine::PageContext& context) override;

private:
  std::string _text;
  double _height;
};

}  // namespace treport
