// The configurator program: its one application object.
#include "CKivraConfigApp.h"

CKivraConfigApp theApp;
