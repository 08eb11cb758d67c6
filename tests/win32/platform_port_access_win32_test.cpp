// The port access system under Wine, which is of the NT family and has no giveio driver. The
// real port output instruction is never executed here: without the driver's grant it faults.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_state.h"
#include "fakes/recording_port_output.h"
#include "port_permission.h"
#include "platform/win32/port_access.h"
#include "platform/win32/utf16.h"

namespace {

TEST(Win32PortAccess, ReportsTheNtFamily) {
  platform::win32::Win32PortAccess system;
  EXPECT_EQ(system.QueryVersion() & 0x80000000u, 0u);
}

TEST(Win32PortAccess, GiveIoCannotBeOpened) {
  platform::win32::Win32PortAccess system;
  EXPECT_EQ(system.OpenDevice(kivrel::GiveIoOpenRequest()), platform::InvalidHandle);
}

TEST(Win32PortAccess, OpensAndClosesAnExistingFileWithTheSameParameters) {
  wchar_t dir[MAX_PATH] = {};
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameW(dir, L"kvr", 0, path), 0u);

  platform::DeviceOpenRequest request = kivrel::GiveIoOpenRequest();
  request.Path = platform::win32::ToUtf8(path);
  platform::win32::Win32PortAccess system;
  const platform::Handle h = system.OpenDevice(request);
  ASSERT_NE(h, platform::InvalidHandle);
  // No sharing: a second open is refused while ours is open.
  EXPECT_EQ(system.OpenDevice(request), platform::InvalidHandle);
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags));
  system.CloseDevice(h);
  const platform::Handle again = system.OpenDevice(request);
  EXPECT_NE(again, platform::InvalidHandle);
  system.CloseDevice(again);

  // Only existing files are opened.
  DeleteFileW(path);
  EXPECT_EQ(system.OpenDevice(request), platform::InvalidHandle);
}

TEST(Win32PortAccess, DecisionWithoutGiveIoSetsTheFailureCaptionAndNeverWrites) {
  platform::win32::Win32PortAccess system;
  platform::fake::RecordingPortOutput port;
  kivrel::EngineState state;
  state.PortAddress = 0x378;
  std::vector<std::string> captions;
  kivrel::DecidePortAccess(state, system, [&](std::string_view c) { captions.emplace_back(c); });

  EXPECT_FALSE(state.PortReady);
  EXPECT_EQ(state.GiveIoHandle, platform::InvalidHandle);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(platform::win32::ToUtf16(captions[0]),
            L"vis_Kivrel v1.2 by TORVAN-DQS - [\x041D\x0435 \x0443\x0434\x0430\x043B\x043E\x0441"
            L"\x044C \x043F\x043E\x0434\x043A\x043B\x044E\x0447\x0438\x0442\x044C\x0441\x044F "
            L"\x043A LPT-\x043F\x043E\x0440\x0442\x0443]");

  kivrel::ReleasePortAccess(state, system, port);
  EXPECT_TRUE(port.Writes().empty());
}

}  // namespace
