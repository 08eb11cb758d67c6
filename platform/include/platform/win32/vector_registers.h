#pragma once
// The Windows answer to SystemKeepsSseRegisters, with the system's feature query handed in so a
// test can stand in for a system that lacks it or says no.
#include <windows.h>

namespace platform::win32 {

using FeatureQuery = BOOL(WINAPI*)(DWORD feature);

// The system's IsProcessorFeaturePresent, looked up at run time: the systems that do not save
// the registers (Windows 95) have none, and null stands for that.
FeatureQuery SystemFeatureQuery();

// Whether SSE2 code may run: only where the system's query says so. No query, no SSE2.
bool KeepsSse2Registers(FeatureQuery query);

}  // namespace platform::win32
