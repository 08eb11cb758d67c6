// A visualization plug-in that does nothing: Init, Render and Quit return at once, and it opens
// no window. The benchmark of the plug-in's share of a core runs the host with it to measure
// what the host alone costs.
#include "vis_module.h"

namespace {

int32_t KIVREL_CDECL Init(VisModule*) { return 0; }
int32_t KIVREL_CDECL Render(VisModule*) { return 0; }
void KIVREL_CDECL Quit(VisModule*) {}
void KIVREL_CDECL Config(VisModule*) {}

VisModule idleModule = {"Idle plug-in", nullptr, nullptr, 0,    0,      0, 0, 2, 0, {}, {},
                        Config,         Init,    Render,  Quit, nullptr};

VisModule* KIVREL_CDECL GetModule(int32_t which) { return which == 0 ? &idleModule : nullptr; }

VisHeader header = {kivrel::VisHeaderVersion, "Idle plug-in", GetModule};

}  // namespace

extern "C" __declspec(dllexport) VisHeader* KIVREL_CDECL winampVisGetHeader() { return &header; }
