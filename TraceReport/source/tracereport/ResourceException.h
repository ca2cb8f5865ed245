// A caption that cannot be loaded.
#pragma once

#include "tracereport/TreportException.h"

namespace treport {

class ResourceException : public TreportException {
public:
  using TreportException::TreportException;
  ~ResourceException() override;

  const char* what() const noexcept override;
};

}  // namespace treport
