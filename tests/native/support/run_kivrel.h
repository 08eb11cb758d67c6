#pragma once
// Runs the built `kivrel` program as a child process, its output kept in files of a test
// folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace kivrel_test {

inline const std::filesystem::path KivrelProgram =
    std::filesystem::path(KIVREL_BINARY_DIR) / "host" / "kivrel" / "kivrel";

struct Result {
  int ExitCode = -1;
  std::string Out, Err;
};

// Runs kivrel with `env` added; with `interruptOnceWritten` set, sends SIGINT once that file
// has grown past 100 bytes (the run is then well under way, whatever the machine's load).
inline Result RunKivrel(const std::vector<std::string>& args, const TempDir& dir,
                        const std::vector<std::pair<std::string, std::string>>& env = {},
                        const std::filesystem::path& interruptOnceWritten = {}) {
  const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
  // Everything the child needs is made before the fork: a test's other threads (a receiver, a
  // board) may hold the allocator's lock at that moment, and the child, a copy of this one
  // thread, would wait for it for ever. Between fork and exec it only opens files.
  std::vector<std::string> copy = args;
  std::string program = KivrelProgram.string();
  std::vector<char*> argv{program.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [k, v] : env) replaced = replaced || entry.rfind(k + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (!interruptOnceWritten.empty()) {
    std::error_code ec;
    for (int i = 0; i < 2000; ++i) {
      if (std::filesystem::exists(interruptOnceWritten, ec) &&
          std::filesystem::file_size(interruptOnceWritten, ec) > 100)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGINT);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadAll(out);
  r.Err = ReadAll(err);
  return r;
}

}  // namespace kivrel_test
