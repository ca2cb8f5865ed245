// What the extension shows of its maker: the web address (the link of the
// property pages; the preview's corner line shows its host form) and the
// slogan line.
#pragma once

#include <string>

#include "Kivra/KivraMakerText.h"

inline std::u16string makerWebAddress() { return u"" KIVRA_MAKER_WEB_ADDRESS; }
inline std::u16string makerWebHost() { return u"" KIVRA_MAKER_WEB_HOST; }
inline std::u16string makerSlogan() { return u"" KIVRA_MAKER_SLOGAN; }
