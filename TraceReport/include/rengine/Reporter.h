// Prints a tree of printables with headers and footers onto a back-end.
#pragma once

#include "rengine/Printable.h"
#include "rengine/Stylesheet.h"

namespace rengine {

class Reporter {
public:
  explicit Reporter(const Margins& margins) : _margins(margins) {}

  void SetContents(PrintablePtr printable);
  // Header and footer of pages 2 and later; their heights place the contents
  // and the footers of every page.
  void SetHeader(PrintablePtr printable, double height);
  void SetFooter(PrintablePtr printable, double height);
  void SetFirstPageHeader(PrintablePtr printable, double height);
  void SetFirstPageFooter(PrintablePtr printable, double height);
  void SetStylesheet(const treport::Stylesheet& stylesheet) { _stylesheet = stylesheet; }

  void Print(PrinterBackend& backend);

private:
  struct Slot {
    PrintablePtr printable;
    double height = 0.0;
  };

  void PrintHeaderAndFooter(BackendProxy& proxy, const PageContext& context, unsigned page, Slot& header, Slot& footer,
                            double left, double right);

  Slot _header;
  Slot _footer;
  Slot _firstPageHeader;
  Slot _firstPageFooter;
  PrintablePtr _contents;
  treport::Stylesheet _stylesheet;
  Margins _margins;
};

}  // namespace rengine
