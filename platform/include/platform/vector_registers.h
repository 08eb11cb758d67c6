#pragma once
// Whether the operating system keeps the SSE registers of a program across task switches, so
// that code may use them once the processor says it has them. A processor answers for itself
// only: Windows 95 and NT 4 never save the registers, and under them the first SSE instruction
// faults (or, worse, another program's values turn up in the registers).
namespace platform {

bool SystemKeepsSseRegisters();

}  // namespace platform
