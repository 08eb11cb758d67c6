#include "vis_module.h"

#include <array>

#include "plugin_instance.h"
#include "plugin_title.h"

namespace kivrel {
namespace {

// Two separate copies of the title, as the player reads them through two different records.
auto HeaderDescription = std::to_array(PluginTitle);
auto ModuleDescription = std::to_array(PluginTitle);

VisModule Module = {
    ModuleDescription.data(),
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

VisHeader Header = {VisHeaderVersion, HeaderDescription.data(), GetModule};

}  // namespace

VisHeader* PluginHeader() { return &Header; }

VisModule* KIVREL_CDECL GetModule(int32_t which) { return which == 0 ? &Module : nullptr; }

}  // namespace kivrel
