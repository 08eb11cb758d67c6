// vishost.exe runs the real plug-in DLL from the build tree for a few seconds and quits cleanly.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "wine_support.h"

namespace {

const std::string Build = KIVREL_BINARY_DIR;

std::string WriteStream(const char* name, int frames) {
  std::string path = Build + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  for (int k = 0; k < frames; ++k) {
    unsigned char frame[1152];
    for (int i = 0; i < 1152; ++i) frame[i] = static_cast<unsigned char>((i * 7 + k * 13) & 0xFF);
    std::fwrite(frame, 1, sizeof frame, f);
  }
  std::fclose(f);
  return path;
}

struct Started {
  PROCESS_INFORMATION Info{};
  bool Ok = false;
};

Started StartHost(const std::string& args) {
  std::string cmd = "\"" + Build + "/host/vishost/vishost.exe\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  Started s;
  s.Ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &s.Info) != FALSE;
  return s;
}

// Waits for the process and returns its exit code (-1 when it did not end in time).
int Finish(Started& s, DWORD timeoutMs = 60000) {
  PROCESS_INFORMATION& pi = s.Info;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(pi.hProcess, &code);
  } else {
    TerminateProcess(pi.hProcess, 99);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// Runs vishost with the arguments and returns its exit code (-1 when it could not be run or
// did not end in time).
int RunHost(const std::string& args, DWORD timeoutMs = 60000) {
  Started s = StartHost(args);
  if (!s.Ok) return -1;
  return Finish(s, timeoutMs);
}

const std::string Dll = "\"" + Build + "/plugin/vis_Kivrel.dll\"";

TEST(VisHost, RunsThePluginAndQuitsCleanly) {
  std::string stream = WriteStream("vishost_test.spec", 100);
  EXPECT_EQ(RunHost(Dll + " \"" + stream + "\" --frame-ms 20 --config-at 500"), 0);
}

TEST(VisHost, ConfigBeforeInitShowsTheMessageThenRendersFromItsAudioThread) {
  std::string stream = WriteStream("vishost_test.spec", 100);
  // Config first, as the player's preferences do; then Render from a second thread in bursts.
  Started host =
      StartHost(Dll + " \"" + stream + "\" --seconds 2 --loop --render-thread --config-first");
  ASSERT_TRUE(host.Ok);
  auto box = wine_support::WaitForMessageBox(host.Info.dwProcessId, 20000);
  ASSERT_TRUE(box.has_value()) << "Config before Init shows a message box";
  EXPECT_EQ(box->Text, L"Перед конфигурацией плагина, его нужно запустить!");
  wine_support::DismissMessageBox(box->Window);
  EXPECT_EQ(Finish(host), 0);
}

TEST(VisHost, RefusesABrokenStreamAndBadArguments) {
  std::string path = Build + "/vishost_broken.spec";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite("abc", 1, 3, f);
  std::fclose(f);
  EXPECT_EQ(RunHost(Dll + " \"" + path + "\""), 1);
  EXPECT_EQ(RunHost(Dll), 2);
  EXPECT_EQ(RunHost(Dll + " x.spec --frame-ms 0"), 2);
  EXPECT_EQ(RunHost("\"" + Build + "/no-such.dll\" \"" + WriteStream("vishost_one.spec", 1) + "\""),
            1);
}

}  // namespace
