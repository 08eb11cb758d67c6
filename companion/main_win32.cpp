// LPTKivrel: the level-setup companion. Its one window keeps twelve levels, four background
// flags and its position in the plug-in folder's Setup.ini; its start also sets up the port
// driver and probes the ports.
#include <windows.h>

#include "ui/application.h"
#include "ui/win32/backend.h"
#include "unit1.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/lpt_system.h"
#include "platform/win32/message_box.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The port connection is never destroyed, so what it talks through must last as long as the
  // process does.
  static platform::win32::Win32LptSystem lptSystem;

  platform::win32::Win32MessageBox messages;
  platform::win32::Win32IniFileSystem iniFiles;
  ui::win32::Win32Backend backend;
  // The taskbar names the program by the application's title, not by the window's caption.
  backend.UseApplicationWindow();
  ui::Application app(messages, &backend);

  companion::TForm1Services services;
  services.IniFiles = &iniFiles;
  services.IniPath = companion::SetupIniPath;
  // Deliberately kept: the device handle goes only with the process, and the service the
  // connection may have registered stays registered.
  services.MakeConnection = [] { return new companion::TLptPortConnection(lptSystem); };

  companion::StartLptKivrel(app, std::move(services));
  app.Run();
  return 0;
}
