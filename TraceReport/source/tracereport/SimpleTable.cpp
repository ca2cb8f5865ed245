/*
 * Builds borderless table cells; the right-aligned kind starts from the plain one, so a change
 * there reaches both.
 */
#include "tracereport/SimpleTable.h"

namespace treport {

rengine::TableCell PlainCell(std::string text)
{
  rengine::TableCell cell(std::move(text));
  cell.borders = 0;
  return cell;
}

rengine::TableCell RightCell(std::string text)
{
  rengine::TableCell cell = PlainCell(std::move(text));
  cell.alignment.horizontal = 2;
  cell.alignment.vertical = 0;
  return cell;
}

}  // namespace treport
