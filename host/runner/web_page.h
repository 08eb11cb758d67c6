#pragma once
// The settings page: an HTTP server beside the running plug-in. The page shows the main window's
// controls as the window layer holds them (read through the model, changed through the controls'
// User* methods, so every rule of the window holds), the live graph and the lamps, pushed as
// server-sent events at the display's rate. Each change is saved to the settings file the way
// Quit saves (atomically), at once, by a thread of its own so the engine never waits for the disk.
//
// Threads: the server answers on its own threads and never touches the model; it posts work
// into the window layer's loop (the web backend's inbox) and waits for the answer. The engine
// thread publishes the control tree and the live frame after each turn of the loop; each client's
// stream sends the newest one it has not sent, so a slow browser skips frames and the engine
// never waits for it.
//
// Use: construct, hand MakeBackend to the plug-in host before Init, Start after Init, Stop
// before Quit.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "command_line.h"
#include "settings_file.h"
#include "ui/peer.h"

namespace kivrel::host {

struct WebPageOptions {
  WebAddress At;
  // False for the demo, whose settings live in memory only; the page says so.
  bool SavesSettings = true;
  // Set by the program to end the run; a modal dialog opened from the page gives up then.
  const std::atomic<bool>* Stop = nullptr;
  // A request waits this long for the engine before it is answered 503.
  std::chrono::milliseconds EngineTimeout{3000};
};

class WebPage {
 public:
  WebPage(WebPageOptions options, SettingsFile& settings);
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // The run's window-layer backend, wired to this page (for PluginServices::MakeBackend).
  std::unique_ptr<ui::Backend> MakeBackend();
  // Binds and serves; after Init, on the engine's thread. False with a message.
  bool Start(std::string* error);
  // Ends every stream and the server; waits for its threads.
  void Stop();

  int Port() const;
  // The address to open, with the access token when one is needed.
  std::string Address() const;
  const std::string& Token() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kivrel::host
