// The drawing pens of the trace plot, made from one colour scheme. A scheme
// switch replaces the pens slot by slot, so the set itself stays valid for
// everyone who keeps a reference to it.
#pragma once

#include <windows.h>
#include "win/user.h"

#include <array>
#include <memory>

#include "mfc/CFont.h"
#include "mfc/CPen.h"

class CAppColors;

struct SchemePens {
  static constexpr int kPenSlots = 19;

  explicit SchemePens(const CAppColors& scheme);
  SchemePens(const SchemePens&) = delete;
  SchemePens& operator=(const SchemePens&) = delete;

  int firstWidth = 4;   // approximation pen
  int secondWidth = 4;  // intersection pen
  int thirdWidth = 2;   // damping-bar pen
  std::array<std::unique_ptr<CPen>, kPenSlots> pens;
  std::array<CFont, 3> fonts;
  HCURSOR markerCursor = nullptr;
  HCURSOR arrowCursor = nullptr;
  HCURSOR waitCursor = nullptr;
};

void RecreateSchemePens(SchemePens& pens, const CAppColors& scheme);
