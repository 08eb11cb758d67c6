// `kivrel web` and `--web` end to end: the program prints where its page is, takes a change from
// it, saves it, and ends on Ctrl-C like Quit; the demo's page saves nothing; a port in use is a
// clear failure; the silence gate given at start shows on the page, and is saved once the page
// changes it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "run_kivrel.h"
#include "settings_file.h"
#include "temp_dir.h"

namespace {

using kivrel_test::KivrelProgram;
using kivrel_test::ReadAll;
using kivrel_test::TempDir;
using nlohmann::json;
using namespace std::chrono_literals;

// kivrel running in the background, its standard error in a file.
class Running {
 public:
  Running(const TempDir& dir, std::vector<std::string> args) : err_(dir / "stderr") {
    const std::string home = (dir / "home").string();
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(null, 1);
      dup2(e, 2);
      setenv("HOME", home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      std::string program = KivrelProgram.string();
      std::vector<char*> argv{program.data()};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Running() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The port of the address the program printed; 0 when it printed none in time. The address
  // comes once the program has started (the demo synthesizes and analyses its music first),
  // which takes long on a loaded machine.
  int Port() {
    const std::regex printed(R"(settings page at http://127\.0\.0\.1:(\d+)/)");
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::smatch m;
      const std::string err = ReadAll(err_);
      if (std::regex_search(err, m, printed)) return std::stoi(m[1]);
      siginfo_t info{};  // ended without serving the page (left for Wait to reap)
      if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid_)
        return 0;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }
  // Ctrl-C, then the exit code.
  int Interrupt() {
    kill(pid_, SIGINT);
    return Wait();
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() const { return ReadAll(err_); }

 private:
  std::filesystem::path err_;
  pid_t pid_ = -1;
};

httplib::Result PostAction(int port, const std::string& body) {
  httplib::Client c("127.0.0.1", port);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  return c.Post("/api/actions", {{"Host", host}, {"Origin", "http://" + host}}, body,
                "application/json");
}

httplib::Result PostSettings(int port, const std::string& body) {
  httplib::Client c("127.0.0.1", port);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  return c.Post("/api/settings", {{"Host", host}, {"Origin", "http://" + host}}, body,
                "application/json");
}

// The silence gate as the running engine has it.
json Gate(int port) {
  httplib::Client c("127.0.0.1", port);
  auto r = c.Get("/api/settings", {{"Host", "127.0.0.1:" + std::to_string(port)}});
  return r && r->status == 200 ? json::parse(r->body)["program"] : json();
}

json GateJson(bool on, int level, int after) {
  return json{{"silence.gate", on}, {"silence.level", level}, {"silence.after", after}};
}

uint32_t Stored(const std::filesystem::path& file, const std::string& name,
                const std::string& keyPath = "\\KivrelByTorvan") {
  std::string error;
  auto store =
      kivrel::host::SettingsFile::Open(file, kivrel::host::SettingsFile::Mode::ReadOnly, &error);
  auto key = store ? store->OpenKey(keyPath, false) : nullptr;
  return key ? key->ReadDword(name).value_or(0xDEAD) : 0xDEAD;
}

uint32_t StoredGate(const std::filesystem::path& file, const std::string& name) {
  return Stored(file, name, "\\kivrel");
}

TEST(Web, ServesTheSettingsFileSavesEachChangeAndEndsLikeQuit) {
  ASSERT_TRUE(std::filesystem::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  const auto settings = dir / "lamps.reg";
  Running kivrel(dir, {"web", "--settings", settings.string(), "--web", "127.0.0.1:0"});
  const int port = kivrel.Port();
  ASSERT_GT(port, 0) << kivrel.Err();
  EXPECT_NE(kivrel.Err().find("every change is saved to " + settings.string()), std::string::npos)
      << kivrel.Err();
  auto r =
      PostAction(port, R"({"form":"Form1","control":"TrackBar1","action":"position","value":420})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  uint32_t saved = 0;
  for (int i = 0; i < 300 && saved != 420; ++i) {
    std::this_thread::sleep_for(10ms);
    saved = Stored(settings, "Duration");
  }
  EXPECT_EQ(saved, 420u) << "saved while the program runs";
  EXPECT_EQ(kivrel.Interrupt(), 0) << kivrel.Err();
  EXPECT_EQ(Stored(settings, "Duration"), 420u);
}

TEST(Web, TheDemosPageChangesTheRunAndSavesNothing) {
  TempDir dir;
  Running kivrel(dir, {"demo", "--no-sound", "--output", "bytes:" + (dir / "bytes").string(),
                       "--web", "127.0.0.1:0", "--silence-gate", "on,level=7"});
  const int port = kivrel.Port();
  ASSERT_GT(port, 0) << kivrel.Err();
  EXPECT_EQ(Gate(port), GateJson(true, 7, 1000)) << "the run has the gate of the command line";
  httplib::Client c("127.0.0.1", port);
  auto info = c.Get("/api/info", {{"Host", "127.0.0.1:" + std::to_string(port)}});
  ASSERT_TRUE(info);
  EXPECT_FALSE(json::parse(info->body)["saves"].get<bool>());
  auto r =
      PostAction(port, R"({"form":"Form1","control":"TrackBar1","action":"position","value":100})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  r = PostSettings(port, R"({"silence.level":5,"silence.after":200})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Gate(port), GateJson(true, 5, 200)) << "the gate too, for the demo's run";
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(kivrel.Interrupt(), 0) << kivrel.Err();
  EXPECT_FALSE(std::filesystem::exists(dir / "home" / ".config" / "kivrel"))
      << "the demo writes no settings file";
}

TEST(Web, TheGateGivenAtStartShowsOnThePageAndIsSavedOnceThePageChangesIt) {
  TempDir dir;
  const auto settings = dir / "lamps.reg";
  {
    Running kivrel(dir, {"web", "--settings", settings.string(), "--web", "127.0.0.1:0",
                         "--silence-gate", "on,level=20,after=300"});
    const int port = kivrel.Port();
    ASSERT_GT(port, 0) << kivrel.Err();
    EXPECT_EQ(Gate(port), GateJson(true, 20, 300));
    // A change of the plug-in's saves the plug-in's values; the gate of the command line is for
    // this run only.
    auto r = PostAction(port,
                        R"({"form":"Form1","control":"TrackBar1","action":"position","value":60})");
    ASSERT_TRUE(r);
    uint32_t saved = 0;
    for (int i = 0; i < 300 && saved != 60; ++i) {
      std::this_thread::sleep_for(10ms);
      saved = Stored(settings, "Duration");
    }
    ASSERT_EQ(saved, 60u);
    EXPECT_EQ(StoredGate(settings, "SilenceGate"), 0xDEADu);
    // Changed on the page, the gate is saved as the page shows it.
    r = PostSettings(port, R"({"silence.after":500})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    for (int i = 0; i < 300 && StoredGate(settings, "SilenceAfter") != 500; ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(StoredGate(settings, "SilenceGate"), 1u);
    EXPECT_EQ(StoredGate(settings, "SilenceLevel"), 20u);
    EXPECT_EQ(StoredGate(settings, "SilenceAfter"), 500u);
    EXPECT_EQ(kivrel.Interrupt(), 0) << kivrel.Err();
  }
  EXPECT_EQ(StoredGate(settings, "SilenceAfter"), 500u) << "kept through Quit's save";
  EXPECT_EQ(Stored(settings, "Duration"), 60u);
  TempDir next;  // a standard error file of its own: the first run's still names its port
  Running again(next, {"web", "--settings", settings.string(), "--web", "127.0.0.1:0"});
  const int port = again.Port();
  ASSERT_GT(port, 0) << again.Err();
  EXPECT_EQ(Gate(port), GateJson(true, 20, 500)) << "the next run starts with the saved gate";
  EXPECT_EQ(again.Interrupt(), 0) << again.Err();
}

TEST(Web, APortInUseIsAClearFailure) {
  TempDir dir;
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 1), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const int taken = ntohs(a.sin_port);
  Running kivrel(dir, {"web", "--settings", (dir / "s.reg").string(), "--web",
                       "127.0.0.1:" + std::to_string(taken)});
  EXPECT_EQ(kivrel.Wait(), 1);
  EXPECT_NE(
      kivrel.Err().find("cannot serve the settings page on 127.0.0.1:" + std::to_string(taken)),
      std::string::npos)
      << kivrel.Err();
  close(s);
}

}  // namespace
