// The maker's texts, for the code and the resource scripts alike.
#pragma once

#define KIVRA_MAKER_WEB_ADDRESS "https://quendor.example/"
#define KIVRA_MAKER_WEB_HOST "quendor.example"
#define KIVRA_MAKER_SLOGAN "Quendor Optics - fibre testing made clear"
#define KIVRA_MAKER_LINK "<a>quendor.example</a>"
