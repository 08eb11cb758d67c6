// vishost.exe runs the real plug-in DLL from the build tree for a few seconds and quits cleanly.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "wine_support.h"

namespace {

const std::string Build = KIVREL_BINARY_DIR;

std::string WriteStream(const char* name, int frames) {
  return wine_support::WriteSpectrumStream(Build + "/" + name, frames);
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
  return wine_support::FinishProcess(s.Info, timeoutMs);
}

// Runs vishost with the arguments and returns its exit code (-1 when it could not be run or
// did not end in time).
int RunHost(const std::string& args, DWORD timeoutMs = 60000) {
  Started s = StartHost(args);
  if (!s.Ok) return -1;
  return Finish(s, timeoutMs);
}

// Runs vishost with its standard output and error in one pipe: the exit code and the text.
std::pair<int, std::string> RunHostCaptured(const std::string& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return {-1, ""};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::string cmd = "\"" + Build + "/host/vishost/vishost.exe\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Started s;
  s.Ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &s.Info) != FALSE;
  CloseHandle(writeEnd);
  std::string text;
  char buf[4096];
  DWORD n = 0;
  while (s.Ok && ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) text.append(buf, n);
  CloseHandle(readEnd);
  if (!s.Ok) return {-1, ""};
  return {Finish(s), text};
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

TEST(VisHost, HelpListsTheOptionsAndAFailedLoadSaysWhyInWords) {
  auto [code, text] = RunHostCaptured("--help");
  EXPECT_EQ(code, 0);
  for (const char* option : {"--frame-ms", "--seconds", "--loop", "--config-at", "--config-first",
                             "--render-thread", "STREAM.spec", "Exit codes"})
    EXPECT_NE(text.find(option), std::string::npos) << option << " in:\n" << text;

  std::tie(code, text) = RunHostCaptured("\"" + Build + "/no-such.dll\" \"" +
                                         WriteStream("vishost_one.spec", 1) + "\"");
  EXPECT_EQ(code, 1);
  EXPECT_NE(text.find("cannot load"), std::string::npos) << text;
  EXPECT_NE(text.find("(error 126)"), std::string::npos) << text;
  // Words before the code, not the code alone.
  const size_t colon = text.find(": ", text.find("no-such.dll"));
  ASSERT_NE(colon, std::string::npos) << text;
  EXPECT_GT(text.find("(error"), colon + 4) << text;

  // A system DLL is no plug-in: the reason is named.
  std::tie(code, text) = RunHostCaptured("C:\\windows\\system32\\version.dll \"" +
                                         WriteStream("vishost_one.spec", 1) + "\"");
  EXPECT_EQ(code, 1);
  EXPECT_NE(text.find("does not export winampVisGetHeader"), std::string::npos) << text;
}

}  // namespace
