#pragma once
// One run of the plug-in, from Init to Quit, and Config: what the module's entry points do.
// Everything the run talks to outside the process comes in as services, so the same run works
// inside the media player (Win32 backends), in the Linux runner and in tests (fakes).
#include <functional>
#include <memory>

#include "platform/message_box.h"
#include "platform/port_access.h"
#include "platform/port_output.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/peer.h"

namespace ui {
class Application;
class Bitmap;
}  // namespace ui

namespace kivrel {

struct PluginInstance;
class TForm1;

struct PluginServices {
  platform::MessageBoxService* Messages = nullptr;
  platform::Registry* Registry = nullptr;
  platform::PortAccessSystem* PortAccess = nullptr;
  platform::PortOutput* Port = nullptr;
  platform::Shell* Shell = nullptr;
  // Makes the window system's backend for a run; none: the run is headless (virtual clock).
  std::function<std::unique_ptr<ui::Backend>()> MakeBackend;
};

// The objects of one run. Created by Init, destroyed by Quit.
struct PluginRun {
  PluginRun();
  ~PluginRun();
  std::unique_ptr<ui::Backend> Backend;
  std::unique_ptr<ui::Application> App;
  std::unique_ptr<ui::Bitmap> GraphBitmap;
  std::unique_ptr<ui::Bitmap> LampBitmap;
  TForm1* Form1 = nullptr;
};

inline constexpr const char* ConfigBeforeInitText =
    "Перед конфигурацией плагина, его нужно запустить!";

// Init: the window with its timers, the two bitmaps, the port access decision, the settings.
// Always 0. A second Init without Quit in between is ignored (the run goes on).
int32_t PluginInit(PluginInstance& plugin, const PluginServices& services);
// Quit: bitmaps, port release, save, window. Nothing when no run is active.
void PluginQuit(PluginInstance& plugin, const PluginServices& services);
// Config: during a run shows the window (also after the user closed it) and brings it to the
// front; otherwise the message that the plug-in must be started first.
void PluginConfig(PluginInstance& plugin, const PluginServices& services);

}  // namespace kivrel
