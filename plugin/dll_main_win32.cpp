// The DLL's one export. Newer players pass their main window as an argument; with the C calling
// convention the caller removes it again, so the extra argument is simply ignored.
#include <windows.h>

#include "vis_module.h"

extern "C" __declspec(dllexport) VisHeader* __cdecl winampVisGetHeader() {
  return kivrel::PluginHeader();
}
