// The shell backend with a target that cannot be opened: Open returns, and no message of the
// plug-in's own (nor a dialog of the shell's) is left waiting for a person.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "wine_support.h"
#include "platform/win32/shell.h"

namespace {

TEST(Win32Shell, TargetThatCannotBeOpenedIsIgnoredSilently) {
  std::atomic<bool> done{false};
  std::atomic<bool> boxSeen{false};
  // Should a dialog appear after all, it is dismissed so the test cannot hang.
  std::thread watchdog([&] {
    while (!done) {
      if (auto box = wine_support::WaitForMessageBox(GetCurrentProcessId(), 200)) {
        boxSeen = true;
        wine_support::DismissMessageBox(box->Window);
      }
    }
  });
  platform::win32::Win32Shell shell;
  shell.Open("Z:\\kivrel-no-such-folder\\no-such-file.kvr");
  wine_support::PumpMessages(300);
  done = true;
  watchdog.join();
  EXPECT_FALSE(boxSeen);
}

}  // namespace
