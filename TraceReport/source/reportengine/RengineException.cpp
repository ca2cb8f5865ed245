/*
 * Defines the destructor out of line and a what() with a fixed text.
 */
#include "rengine/RengineException.h"

namespace rengine {

RengineException::~RengineException() = default;

const char* RengineException::what() const noexcept { return "RengineException"; }

}  // namespace rengine
