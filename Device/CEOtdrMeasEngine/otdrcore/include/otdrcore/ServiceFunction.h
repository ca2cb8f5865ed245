// The engine's general-purpose service codes 701..749: the parameter lists,
// the reference and comparison traces, texts about the instrument, the auto
// set-up and a few services of the measurement module.
#pragma once

#include <cstdint>

// Service 701 without a reference trace.
constexpr int32_t kServiceNoReference = 871;
// Service 708: a trace whose settings cannot be taken.
constexpr int32_t kServiceTraceUnreadable = 878;

// The body of the ServiceFunction export, after the initialisation guard.
int32_t EngineServiceFunction(int32_t code, void* in, void* out);
