// The standard controls.
#pragma once

#include "vcl/TButton.h"
#include "vcl/TButtonControl.h"
#include "vcl/TCheckBox.h"
#include "vcl/TComboBox.h"
#include "vcl/TCustomEdit.h"
#include "vcl/TCustomListBox.h"
#include "vcl/TEdit.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TListBox.h"
#include "vcl/TRadioButton.h"
#include "vcl/TScrollBar.h"
#include "vcl/TStaticText.h"
