// An element of the report tree: told where it starts and how wide its band
// is, it draws itself, opens pages when needed and says where it ended.
#pragma once

#include <memory>

#include "rengine/BackendProxy.h"
#include "rengine/PagePosition.h"

namespace rengine {

class Printable {
public:
  virtual ~Printable();

  // Makes the area's page active first, then prints.
  void PrintAt(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context);

  virtual void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) = 0;
};

using PrintablePtr = std::unique_ptr<Printable>;

// The page-break rule of leaf printables: when a unit of height h does not
// fit below y, the next page; y is then the top of its contents.
void BreakPageIfNeeded(BackendProxy& proxy, const PageContext& context, double h, double& y);

}  // namespace rengine
