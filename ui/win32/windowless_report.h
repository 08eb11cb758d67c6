#pragma once
// Where a control left without a window is told (see SetWindowlessReport in the backend's
// header): the debugger's output, and a failed-assertion message in a debug build.
#include "ui/control.h"
#include "ui/win32/backend.h"

namespace ui::win32 {

// Says that a control is left without a window, through the report in use.
void ReportWindowless(const Control& control, Windowless why);

}  // namespace ui::win32
