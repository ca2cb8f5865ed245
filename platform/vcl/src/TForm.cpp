/*
 * Registers a form with the global Screen on construction and removes it on destruction, whenever
 * Screen is set.
 */
#include "vcl/TForm.h"

#include "vcl/TScreen.h"

namespace vcl {

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner)
{
  if (Screen)
    Screen->AddForm(this);
}

TForm::~TForm()
{
  if (Screen)
    Screen->RemoveForm(this);
}

}  // namespace vcl
