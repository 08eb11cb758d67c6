// The plug-in DLL's windows as the media player has them: made at Init on the host's thread,
// dropped at Quit, made again, and the DLL unloaded. The window classes belong to the DLL.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vis_module.h"
#include "wine_support.h"

namespace {

std::string DllPath() { return std::string(KIVREL_BINARY_DIR) + "/plugin/vis_Kivrel.dll"; }

struct Found {
  HMODULE module;
  std::vector<std::wstring> classes;
};

BOOL CALLBACK Collect(HWND w, LPARAM lp) {
  auto* found = reinterpret_cast<Found*>(lp);
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  if (reinterpret_cast<HMODULE>(GetClassLongPtrW(w, GCLP_HMODULE)) == found->module &&
      std::wstring(name).rfind(L"Kivrel.", 0) == 0)
    found->classes.emplace_back(name);
  return TRUE;
}

// The top-level windows of this thread whose class the DLL registered.
std::vector<std::wstring> DllWindowClasses(HMODULE dll) {
  Found found{dll, {}};
  EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&found));
  return found.classes;
}

bool ClassExists(HMODULE dll, const std::wstring& name) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExW(dll, name.c_str(), &wc) != 0;
}

struct Cycle {
  std::vector<std::wstring> classes;
  bool existedDuring = false;
  bool existsAfter = true;
};

Cycle InitAndQuit(HMODULE dll, VisModule* module) {
  Cycle c;
  module->hDllInstance = dll;
  module->hwndParent = nullptr;
  EXPECT_EQ(module->Init(module), 0);
  wine_support::PumpMessages(300);
  c.classes = DllWindowClasses(dll);
  c.existedDuring = !c.classes.empty() && ClassExists(dll, c.classes.front());
  module->Quit(module);
  wine_support::PumpMessages(50);
  c.existsAfter = !c.classes.empty() && ClassExists(dll, c.classes.front());
  return c;
}

TEST(PluginWindows, InitMakesTheDllsWindowsQuitDropsThemAndTheClassesAndItRunsAgain) {
  HMODULE dll = LoadLibraryA(DllPath().c_str());
  ASSERT_NE(dll, nullptr) << GetLastError();
  auto getHeader = reinterpret_cast<VisGetHeaderProc>(
      reinterpret_cast<void*>(GetProcAddress(dll, "winampVisGetHeader")));
  ASSERT_NE(getHeader, nullptr);
  VisModule* module = getHeader()->getModule(0);
  ASSERT_NE(module, nullptr);

  for (int round = 0; round < 2; ++round) {
    Cycle c = InitAndQuit(dll, module);
    ASSERT_FALSE(c.classes.empty()) << round;
    EXPECT_TRUE(c.existedDuring) << round;
    EXPECT_FALSE(c.existsAfter) << round;
    EXPECT_TRUE(DllWindowClasses(dll).empty()) << round;
  }
  // A host that runs the plug-in from a thread of its own.
  Cycle threaded;
  std::thread host([&] { threaded = InitAndQuit(dll, module); });
  host.join();
  EXPECT_FALSE(threaded.classes.empty());
  EXPECT_TRUE(threaded.existedDuring);
  EXPECT_FALSE(threaded.existsAfter);

  EXPECT_TRUE(FreeLibrary(dll));
}

}  // namespace
