// The reflectometer program: its one application object.
#include "CEMorvikReflect.h"

CCEMorvikReflectApp theApp;
