// The live view in a real terminal: `kivrel demo` in a tmux pane of several widths, its screen
// read back as text; redrawn in place (one view on the screen, however long it runs), fitted to
// the width, and the terminal given back (cursor shown, the end line below) on Ctrl-C.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::KivrelProgram;
using kivrel_test::TempDir;

constexpr const char* Tmux = "/usr/bin/tmux";

// A tmux server of the test's own (its own socket), so nothing else's sessions are touched.
class TmuxPane {
 public:
  TmuxPane(const TempDir& dir, int width, int height, const std::string& command)
      : socket_((dir / "tmux.sock").string()) {
    Run("new-session -d -s view -x " + std::to_string(width) + " -y " + std::to_string(height) +
        " '" + command + "'");
  }
  ~TmuxPane() { Run("kill-server"); }
  std::string Screen() { return Run("capture-pane -p -t view"); }
  std::string Format(const std::string& format) {
    return Run("display -p -t view '" + format + "'");
  }
  void Keys(const std::string& keys) { Run("send-keys -t view " + keys); }
  // Waits until the screen holds `text`; false after `seconds`.
  bool WaitFor(const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string Run(const std::string& args) {
    const std::string cmd = std::string(Tmux) + " -S " + socket_ + " " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  std::string socket_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Columns(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalView, TheSpectrumViewRedrawsInPlaceAtEachWidthAndCtrlCRestoresTheTerminal) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  ASSERT_TRUE(fs::exists(Tmux)) << "install tmux (scripts/bootstrap.sh)";
  for (int width : {40, 64, 100}) {
    TempDir dir;
    TmuxPane pane(
        dir, width, 20,
        "LANG=C.UTF-8 " + KivrelProgram.string() + " demo --no-sound; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(pane.WaitFor("] 0x", 10)) << pane.Screen();
    // Let it redraw many times: the view must still be there once, not scrolled.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string screen = pane.Screen();
    EXPECT_EQ(Count(screen, " 1\u25CF") + Count(screen, " 1\u00B7"), 1) << screen;
    EXPECT_EQ(Count(screen, "kivrel demo: 32 s"), 1) << "the header never scrolled away:\n"
                                                     << screen;
    // The view's lines (the header above may wrap; it is not the view's).
    for (const std::string& line : Lines(screen)) {
      const bool view =
          line.find("0x") != std::string::npos || line.find("\u2500") != std::string::npos ||
          line.find("\u2588") != std::string::npos || line.find("\u2581") != std::string::npos;
      if (view) {
        EXPECT_LT(Columns(line), width) << width << " columns: '" << line << "'";
      }
    }
    bool lampLine = false, bandLine = false;
    for (const std::string& line : Lines(screen)) {
      if (line.find(" 1") == 0 && line.find(" 8") != std::string::npos &&
          line.find("0x") != std::string::npos)
        lampLine = true;
      if (line.find("1\u2500") != std::string::npos && line.find("8") != std::string::npos)
        bandLine = true;
    }
    EXPECT_TRUE(lampLine) << screen;
    EXPECT_TRUE(bandLine) << screen;
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "0\n") << "the cursor is hidden while drawing";

    pane.Keys("C-c");
    ASSERT_TRUE(pane.WaitFor("EXIT=0", 10)) << pane.Screen();
    const std::string after = pane.Screen();
    EXPECT_NE(after.find("kivrel demo: done: "), std::string::npos) << after;
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "1\n") << "the cursor is back";
    // The end line comes below the view's last frame, not over it.
    EXPECT_LT(after.find("0x"), after.find("done: ")) << after;
  }
}

TEST(TerminalView, LampsAndNoneViews) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  ASSERT_TRUE(fs::exists(Tmux)) << "install tmux (scripts/bootstrap.sh)";
  TempDir dir;
  TmuxPane lamps(
      dir, 80, 10,
      "LANG=C " + KivrelProgram.string() + " demo --no-sound --view lamps; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(lamps.WaitFor("]  0x", 10)) << lamps.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  lamps.Keys("C-c");
  ASSERT_TRUE(lamps.WaitFor("EXIT=0", 10)) << lamps.Screen();
  const std::string screen = lamps.Screen();
  EXPECT_EQ(Count(screen, "]  0x"), 1) << "today's one line:\n" << screen;
  EXPECT_EQ(screen.find("level ["), std::string::npos) << screen;

  TempDir quiet;
  TmuxPane none(quiet, 80, 10,
                KivrelProgram.string() + " demo --no-sound --view none; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(none.WaitFor("kivrel demo: 32 s", 10)) << none.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  none.Keys("C-c");
  ASSERT_TRUE(none.WaitFor("EXIT=0", 10)) << none.Screen();
  const std::string quietScreen = none.Screen();
  EXPECT_EQ(quietScreen.find("] 0x"), std::string::npos) << quietScreen;
  EXPECT_NE(quietScreen.find("kivrel demo: done: "), std::string::npos) << quietScreen;
}

}  // namespace
