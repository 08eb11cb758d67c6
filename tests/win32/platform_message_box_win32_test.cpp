// The Win32 message box: a task-modal top-level dialog whose Russian texts arrive intact. A
// second thread finds it by class, reads it and presses its button, so nothing waits for a
// person.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "wine_support.h"
#include "platform/win32/message_box.h"
#include "platform/win32/utf16.h"

namespace {

using platform::MessageIcon;

struct SeenBox {
  bool Found = false;
  std::wstring Caption;
  std::wstring Text;
  bool TopLevel = false;
  bool HasIcon = false;
  bool OwnWindowDisabled = false;
};

bool HasIconChild(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (lstrcmpiW(cls, L"Static") != 0) continue;
    // The dialog template may keep an empty icon control; only one holding an icon counts.
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
      return true;
  }
  return false;
}

// Shows the box on this thread while another thread inspects and dismisses it.
SeenBox ShowAndInspect(const std::string& text, const std::string& caption, MessageIcon icon) {
  HWND own = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  SeenBox seen;
  std::thread inspector([&] {
    const std::optional<wine_support::MessageBoxInfo> box =
        wine_support::WaitForMessageBox(GetCurrentProcessId(), 15000);
    if (!box) return;
    seen.Found = true;
    seen.Caption = box->Caption;
    seen.Text = box->Text;
    seen.TopLevel = GetAncestor(box->Window, GA_PARENT) == GetDesktopWindow();
    seen.HasIcon = HasIconChild(box->Window);
    seen.OwnWindowDisabled = own != nullptr && !IsWindowEnabled(own);
    wine_support::DismissMessageBox(box->Window);
  });
  platform::win32::Win32MessageBox boxes;
  boxes.Show(text, caption, icon);
  inspector.join();
  if (own != nullptr) DestroyWindow(own);
  return seen;
}

TEST(Win32MessageBox, ShowsRussianTextTaskModalAndReturnsWhenDismissed) {
  const SeenBox seen = ShowAndInspect("Перед конфигурацией плагина, его нужно запустить!",
                                      "vis_Kivrel", MessageIcon::None);
  ASSERT_TRUE(seen.Found);
  EXPECT_EQ(wine_support::Utf8(seen.Text), "Перед конфигурацией плагина, его нужно запустить!");
  EXPECT_EQ(wine_support::Utf8(seen.Caption), "vis_Kivrel");
  EXPECT_TRUE(seen.TopLevel);
  EXPECT_FALSE(seen.HasIcon);
  // Task-modal: the thread's own windows are disabled while the box is up.
  EXPECT_TRUE(seen.OwnWindowDisabled);
}

TEST(Win32MessageBox, IconsAreShown) {
  for (MessageIcon icon : {MessageIcon::Information, MessageIcon::Warning, MessageIcon::Error}) {
    SCOPED_TRACE(static_cast<int>(icon));
    const SeenBox seen = ShowAndInspect("Ошибка", "Заголовок", icon);
    ASSERT_TRUE(seen.Found);
    EXPECT_EQ(wine_support::Utf8(seen.Caption), "Заголовок");
    EXPECT_TRUE(seen.HasIcon);
  }
}

TEST(Utf16, ConvertsBothWays) {
  using platform::win32::ToUtf16;
  using platform::win32::ToUtf8;
  EXPECT_EQ(ToUtf16("LPT-порт"), L"LPT-\x043F\x043E\x0440\x0442");
  EXPECT_EQ(ToUtf8(L"LPT-\x043F\x043E\x0440\x0442"), "LPT-порт");
  EXPECT_EQ(ToUtf16(""), L"");
  EXPECT_EQ(ToUtf8(L""), "");
  // A text with an embedded zero keeps its length.
  EXPECT_EQ(ToUtf16(std::string_view("a\0b", 3)), std::wstring(L"a\0b", 3));
  // A broken sequence does not stop the conversion.
  const std::wstring broken = ToUtf16(
      "a\xFF"
      "b");
  ASSERT_FALSE(broken.empty());
  EXPECT_EQ(broken.front(), L'a');
  EXPECT_EQ(broken.back(), L'b');
}

}  // namespace
