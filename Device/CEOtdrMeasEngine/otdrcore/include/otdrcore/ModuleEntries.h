// The entry points the engine binds from its libraries, as it calls them.
// A device handle crosses the interface as a pointer-sized value.
#pragma once

#include <cstdint>

class TLogFile;
class TPort;
class TSorData;
struct TAutoData;
struct TDevInfoBlock;
struct TRangeView;

using DeviceHandle = intptr_t;

extern "C" {
using DllInitProc = void (*)(TLogFile* log);
// Link library.
using ConnectProc = int32_t (*)(TPort** port, const char* name, int32_t speed, int32_t param);
// The record as the link libraries take it: its bytes.
using GetDevInfoProc = int32_t (*)(TPort* port, uint8_t* info);
// Measurement module.
using MD_AddDeviceProc = DeviceHandle (*)();
using MD_InitDeviceProc = int32_t (*)(DeviceHandle device, TPort* port, uint8_t* info);
using MD_InitMeasureProc = int32_t (*)(DeviceHandle device, TSorData* trace, int32_t kind);
using MD_MeasFullProc = int32_t (*)(DeviceHandle device, TSorData* trace, int32_t mode, const char* fileName);
using MD_MeasStepProc = int32_t (*)(DeviceHandle device, TSorData* trace, TRangeView* view, int32_t* state);
using MD_ServiceFunctionProc = int32_t (*)(DeviceHandle device, int32_t code, int32_t* in, void* out);
using MD_DeleteDeviceProc = int32_t (*)(DeviceHandle device);
// Analysis module.
using AnalysisServiceProc = int32_t (*)(uint32_t code, uint32_t* flags, TAutoData* request);
}
