#include "vis_module.h"

#include "plugin_instance.h"

namespace kivrel {
namespace {

// Two separate copies of the title, as the player reads them through two different records.
char HeaderDescription[] = "vis_Kivrel v1.2 by TORVAN-DQS";
char ModuleDescription[] = "vis_Kivrel v1.2 by TORVAN-DQS";

VisModule Module = {
    ModuleDescription,
    nullptr,  // hwndParent
    nullptr,  // hDllInstance
    0,        // sRate
    0,        // nCh
    25,       // latencyMs
    5,        // delayMs
    2,        // spectrumNch
    0,        // waveformNch
    {},       // spectrumData
    {},       // waveformData
    ModuleConfig,
    ModuleInit,
    ModuleRender,
    ModuleQuit,
    nullptr,  // userData
};

VisHeader Header = {VisHeaderVersion, HeaderDescription, GetModule};

}  // namespace

VisHeader* PluginHeader() { return &Header; }

VisModule* KIVREL_CDECL GetModule(int32_t which) { return which == 0 ? &Module : nullptr; }

}  // namespace kivrel
