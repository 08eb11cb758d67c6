#pragma once
// A private PulseAudio sound server for one test: its own folder and socket, one null output
// ("kivrel_test_sink", whose monitor is a capture source), no session bus, no hardware. Stopped
// (by its process id) when the object goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace kivrel_test {

class PulseDaemon {
 public:
  static constexpr const char* Program = "/usr/bin/pulseaudio";
  static constexpr const char* Sink = "kivrel_test_sink";

  PulseDaemon() {
    socket_ = dir_ / "native";
    pid_ = fork();
    if (pid_ == 0) {
      const std::string home = dir_.Path().string();
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", home.c_str(), 1);
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      const std::string native =
          "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1";
      const std::string sink = std::string("module-null-sink sink_name=") + Sink;
      const std::string log = (dir_ / "log").string();
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      execl(Program, Program, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disable-shm=yes", "--log-target=stderr", "-L", native.c_str(), "-L", sink.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once the socket is there and a client can list the sink.
    for (int i = 0; i < 500 && !Ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~PulseDaemon() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  PulseDaemon(const PulseDaemon&) = delete;
  PulseDaemon& operator=(const PulseDaemon&) = delete;

  bool Ready() const {
    std::error_code ec;
    return pid_ > 0 && std::filesystem::exists(socket_, ec);
  }
  // For the environment of a client: PULSE_SERVER=<this>.
  std::string Server() const { return "unix:" + socket_.string(); }
  std::string Log() const { return ReadAll(dir_ / "log"); }

 private:
  TempDir dir_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
};

}  // namespace kivrel_test
