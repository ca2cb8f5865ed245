// The reflectometer program: its one application object.
#include "appcore/CEMorvikReflect.h"

CCEMorvikReflectApp theApp;
