// Window timers and posted tasks on the thread's real message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/recording_message_box.h"
#include "ui/ui.h"
#include "ui/win32/backend.h"

namespace {

using RecordingBoxes = platform::fake::RecordingMessageBox;

// Runs timers and posted tasks on a real message loop and checks when, in what order and on which
// thread they fire. Each test gets a fresh Clocked form with both timers off, sets them up, then
// lets the application run for a fixed time. The handlers log into the form, and the tests compare
// those logs with bounds loose enough for a busy machine.
class Clocked : public ui::Form {
 public:
  explicit Clocked(ui::Application& app) : ui::Form(app), Timer1(this), Timer2(this) {
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this](ui::Object&) {
      ticks1.push_back(App().Now());
      threads.push_back(GetCurrentThreadId());
    };
    Timer2.SetEnabled(false);
    Timer2.OnTimer = [this](ui::Object&) { ++ticks2; };
  }
  // The logs are declared before the timers, so they outlive them when the form is destroyed.
  std::vector<std::uint64_t> ticks1;
  std::vector<DWORD> threads;
  int ticks2 = 0;
  ui::Timer Timer1;
  ui::Timer Timer2;
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { form = &app.CreateForm<Clocked>(); }
  ui::win32::Win32Backend backend;
  RecordingBoxes boxes;
  ui::Application app{boxes, &backend};
  Clocked* form = nullptr;
};

TEST_F(TimerTest, ARunningTimerTicksAtItsPeriodOnTheThreadThatMadeIt) {
  form->Timer1.SetInterval(50);
  form->Timer1.SetEnabled(true);
  const std::uint64_t start = app.Now();
  app.RunFor(600);
  ASSERT_GE(form->ticks1.size(), 3u);
  // 600 ms / 50 ms gives 12 ticks, and one more is allowed at the edge. The lower bound is far
  // looser because a loaded machine may drop ticks.
  EXPECT_LE(form->ticks1.size(), 13u);
  // No tick comes before its period has passed.
  EXPECT_GE(form->ticks1.front() - start, 40u);
  for (DWORD t : form->threads) EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(TimerTest, DisabledAndZeroPeriodTimersStayQuiet) {
  struct Case {
    const char* name;
    bool enabled;
    std::uint32_t interval;
  };
  const Case cases[] = {{"disabled", false, 30}, {"period 0", true, 0}};
  for (const Case& c : cases) {
    form->ticks1.clear();
    // The timer is first started with a good period, so each case has to silence a running timer;
    // 300 ms would otherwise leave room for about ten ticks.
    form->Timer1.SetInterval(30);
    form->Timer1.SetEnabled(true);
    form->Timer1.SetInterval(c.interval);
    form->Timer1.SetEnabled(c.enabled);
    app.RunFor(300);
    EXPECT_TRUE(form->ticks1.empty()) << c.name;
    form->Timer1.SetEnabled(false);
  }
}

TEST_F(TimerTest, EnablingOrChangingTheIntervalRestartsThePeriod) {
  struct Case {
    const char* name;
    std::function<void(ui::Timer&)> restart;
  };
  const Case cases[] = {
      {"enable",
       [](ui::Timer& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
       }},
      {"interval", [](ui::Timer& t) { t.SetInterval(401); }},
  };
  for (const Case& c : cases) {
    form->ticks1.clear();
    form->Timer1.SetInterval(400);
    form->Timer1.SetEnabled(true);
    app.RunFor(250);
    const std::uint64_t restartedAt = app.Now();
    c.restart(form->Timer1);
    // Unrestarted, it would tick at 400 ms; restarted, not before 250 + 400.
    app.RunFor(300);
    EXPECT_TRUE(form->ticks1.empty()) << c.name;
    // Takes the total to about 1050 ms, well past the restarted tick due near 650 ms.
    app.RunFor(500);
    ASSERT_FALSE(form->ticks1.empty()) << c.name;
    EXPECT_GE(form->ticks1.front() - restartedAt, 380u) << c.name;
    form->Timer1.SetEnabled(false);
  }
}

TEST_F(TimerTest, TimersAreIndependentAndAnErrorInOneIsShownAndTheLoopGoesOn) {
  form->Timer1.SetInterval(30);
  form->Timer1.SetEnabled(true);
  form->Timer2.SetInterval(30);
  form->Timer2.OnTimer = [this](ui::Object&) {
    ++form->ticks2;
    // The count goes up before the throw, so only the first tick fails and the later ones show
    // that the timer survived.
    if (form->ticks2 == 1) throw std::runtime_error("Сбой таймера");
  };
  form->Timer2.SetEnabled(true);
  app.RunFor(400);
  EXPECT_GE(form->ticks1.size(), 3u);
  EXPECT_GE(form->ticks2, 3);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The box shows the exception's text with a full stop added.
  EXPECT_EQ(boxes.Shown()[0].Text, "Сбой таймера.");
}

TEST_F(TimerTest, PostedTasksRunInOrderAndDelayedOnesAfterTheirDelay) {
  std::vector<std::string> order;
  const std::uint64_t start = app.Now();
  std::uint64_t delayedAt = 0;
  // Posted first but due last, so the order checked below comes from the delay and not from the
  // order of posting.
  app.PostAfter(120, [&] {
    order.push_back("late");
    delayedAt = app.Now();
  });
  app.Post([&] { order.push_back("first"); });
  app.Post([&] { order.push_back("second"); });
  // Posting only queues the tasks; none may run before the loop does.
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(app.Loop().RunUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "late"}));
  EXPECT_GE(delayedAt - start, 100u);
}

TEST_F(TimerTest, TheModalLoopGivesUpWhenTheThreadIsAskedToQuit) {
  Clocked& dialog = app.CreateForm<Clocked>();
  app.PostAfter(100, [] { PostQuitMessage(3); });
  EXPECT_EQ(dialog.ShowModal(), ui::mrNone);
  // The quit is left for the outer loop.
  MSG m;
  // Taking the message out also keeps it from ending the loop of a later test on this thread. Its
  // wParam carries the exit code, 3.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

}  // namespace
