#pragma once
// The demo's settings preset (host/demo/demo.reg), built into the program.
#include <string_view>

namespace kivrel::host {
std::string_view DemoPresetText();
}
