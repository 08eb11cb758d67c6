#include "plugin_lifecycle.h"

#include <thread>

#include "form1.h"
#include "plugin_instance.h"
#include "port_permission.h"
#include "registry_settings.h"
#include "settings_load.h"
#include "ui/application.h"
#include "ui/bitmap.h"

namespace kivrel {

PluginRun::PluginRun() = default;
PluginRun::~PluginRun() = default;

int32_t PluginInit(PluginInstance& plugin, const PluginServices& services) {
  if (plugin.Run != nullptr || services.Messages == nullptr) return 0;
  EngineState& state = plugin.State;
  plugin.OwnerThread.store(std::this_thread::get_id());
  // A frame left by a Render from another thread before this run belongs to no run.
  plugin.Mailbox.Discard();

  auto run = std::make_unique<PluginRun>();
  if (services.MakeBackend) run->Backend = services.MakeBackend();
  run->App = std::make_unique<ui::Application>(*services.Messages, run->Backend.get());
  run->App->SetTitle("vis_Kivrel");

  // 1. The main window, shown at once; its timers start with it.
  Form1Services formServices;
  formServices.Port = services.Port;
  formServices.Shell = services.Shell;
  formServices.BeforeEngineTick = [&plugin] { TakePendingSpectrum(plugin); };
  TForm1& form = run->App->CreateForm<TForm1>(state, formServices);
  run->Form1 = &form;
  state.Form1 = &form;
  form.Show();

  // 2, 3. The off-screen images of the graph and the indicators, white when new.
  run->GraphBitmap = std::make_unique<ui::Bitmap>(GraphWidth, GraphHeight);
  run->LampBitmap = std::make_unique<ui::Bitmap>(LampBitmapWidth, LampBitmapHeight);
  state.GraphBitmap = run->GraphBitmap.get();
  state.LampBitmap = run->LampBitmap.get();
  state.GraphComposed = false;  // new bitmaps and a new window hold nothing yet
  state.GraphShown = false;
  state.LampsShownOn = nullptr;
  plugin.Run = std::move(run);

  // 4. Whether the port may be written.
  if (services.PortAccess != nullptr) {
    DecidePortAccess(state, *services.PortAccess,
                     [&form](std::string_view caption) { form.SetCaption(caption); });
  } else {
    state.PortReady = false;
  }

  // 5. The settings, with the first-run defaults written when the key is new.
  if (services.Registry != nullptr) LoadSettings(form, state, *services.Registry);

  // 6. An address that is no parallel port's is not written at all.
  RefuseSystemBoardAddress(state, [&form](std::string_view caption) { form.SetCaption(caption); });
  return 0;
}

void PluginQuit(PluginInstance& plugin, const PluginServices& services) {
  if (plugin.Run == nullptr) return;
  EngineState& state = plugin.State;
  PluginRun& run = *plugin.Run;

  // 1. The bitmaps go first; no message runs before the window goes too.
  state.GraphBitmap = nullptr;
  state.LampBitmap = nullptr;
  run.GraphBitmap.reset();
  run.LampBitmap.reset();

  // 2, 3. The driver handle, and all eight data lines left high.
  if (services.PortAccess != nullptr && services.Port != nullptr) {
    ReleasePortAccess(state, *services.PortAccess, *services.Port);
  } else if (services.PortAccess != nullptr) {
    if (state.GiveIoHandle != platform::InvalidHandle) {
      services.PortAccess->CloseDevice(state.GiveIoHandle);
      state.GiveIoHandle = platform::InvalidHandle;
    }
    if (state.PortLibraryOpen) {
      services.PortAccess->ClosePortLibrary();
      state.PortLibraryOpen = false;
    }
  }

  // 4. The settings.
  if (services.Registry != nullptr)
    SaveSettings(state, *services.Registry, run.Form1->ComboBox3.ItemIndex());

  // 5. The window (and any dialog still open), then the window system's side of the run.
  state.Form1 = nullptr;
  state.Form2 = nullptr;
  state.Form3 = nullptr;
  run.App->DestroyForm(*run.Form1);
  run.Form1 = nullptr;
  std::unique_ptr<PluginRun> done = std::move(plugin.Run);
  done->App.reset();
  done->Backend.reset();
  // No window's thread any more: a Render before the next Init takes its frame in directly
  // instead of leaving it in the mailbox for a thread that has gone.
  plugin.OwnerThread.store(std::thread::id{});
}

void PluginConfig(PluginInstance& plugin, const PluginServices& services) {
  if (plugin.Run != nullptr && plugin.State.Form1 != nullptr) {
    TForm1& form = *plugin.State.Form1;
    form.Show();
    form.BringToFront();
    return;
  }
  if (services.Messages != nullptr)
    services.Messages->Show(ConfigBeforeInitText, "vis_Kivrel", platform::MessageIcon::None);
}

}  // namespace kivrel
