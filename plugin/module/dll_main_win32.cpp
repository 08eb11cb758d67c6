// The DLL's one export and the Windows side of the plug-in: the real registry, port access
// (giveio, or a port I/O library the user installed), port output, message boxes, shell and
// native windows behind the portable run.
//
// Newer players pass their main window to winampVisGetHeader; with the C calling convention the
// caller removes that argument again, so it is simply ignored.
#include <windows.h>

#include <memory>

#include "plugin_instance.h"
#include "plugin_lifecycle.h"
#include "ui/win32/backend.h"
#include "vis_module.h"
#include "platform/win32/inpout_library.h"
#include "platform/win32/message_box.h"
#include "platform/win32/port_access.h"
#include "platform/win32/port_output.h"
#include "platform/win32/registry.h"
#include "platform/win32/shell.h"

namespace {

struct Win32PluginPlatform {
  platform::win32::Win32MessageBox Messages;
  platform::win32::Win32Registry Registry;
  // A user's port I/O library, opened by the port access decision and written by the output.
  platform::win32::InpOutLibrary PortLibrary;
  platform::win32::Win32PortAccess PortAccess{PortLibrary};
  platform::win32::Win32PortOutput Port{PortLibrary};
  platform::win32::Win32Shell Shell;
  kivrel::PluginServices Services;

  Win32PluginPlatform() {
    Services.Messages = &Messages;
    Services.Registry = &Registry;
    Services.PortAccess = &PortAccess;
    Services.Port = &Port;
    Services.Shell = &Shell;
    // A backend per run, made on the thread that calls Init: the host's plug-in thread.
    Services.MakeBackend = [] { return std::make_unique<ui::win32::Win32Backend>(); };
  }
};

const kivrel::PluginServices& Services() {
  static Win32PluginPlatform platform;
  return platform.Services;
}

}  // namespace

extern "C" __declspec(dllexport) VisHeader* __cdecl winampVisGetHeader() {
  kivrel::PluginInstance& plugin = kivrel::Plugin();
  if (plugin.Services == nullptr) plugin.Services = &Services();
  return kivrel::PluginHeader();
}
