// The virtual-time loop and window timers: periods, restarts, stopping at 0, the order of events
// falling due at one moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "ui/application.h"
#include "ui/timer.h"

namespace {

// Runs timers and posted tasks on a virtual clock, so RunFor advances time by an exact number of
// milliseconds and a test can say when a tick must come. Handlers count their calls or write to
// the fixture's log with the current time in front, and the test compares the result after the
// run. The fixture is made anew for each test, so the clock starts at 0. A message box shown on
// the way fails the test.
class NoBoxes : public platform::MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view, platform::MessageIcon) override {
    ADD_FAILURE() << "unexpected message box: " << text;
  }
};

// boxes stands before app because app is constructed with a reference to it and must be destroyed
// first.
struct LoopFixture : ::testing::Test {
  NoBoxes boxes;
  ui::Application app{boxes};
  std::vector<std::string> log;
  // A task noting "b" at 10 ms adds "10 b", so one comparison covers both the order and the times.
  void Note(const std::string& what) { log.push_back(std::to_string(app.Now()) + " " + what); }
};

using UiTimer = LoopFixture;

TEST_F(UiTimer, FiresAtEveryPeriod) {
  ui::Timer t(app);
  t.SetInterval(15);
  int ticks = 0;
  t.OnTimer = [&](ui::Object& sender) {
    EXPECT_EQ(&sender, &t);
    ++ticks;
  };
  app.RunFor(14);
  EXPECT_EQ(ticks, 0);
  app.RunFor(1);
  EXPECT_EQ(ticks, 1);
  // The clock goes from 15 to 315 and 315 / 15 = 21, so the tick due exactly at the end of a run
  // still belongs to that run.
  app.RunFor(300);
  EXPECT_EQ(ticks, 21);
}

TEST_F(UiTimer, IsEnabledWithASecondPeriodWhenMade) {
  ui::Timer t(app);
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000u);
  int ticks = 0;
  t.OnTimer = [&](ui::Object&) { ++ticks; };
  // Ticks come at 1000 and 2000; the third would be due at 3000.
  app.RunFor(2500);
  EXPECT_EQ(ticks, 2);
}

struct RestartCase {
  const char* name;
  // At 25 ms into a 10 ms period, do something; the next ticks are expected at these times.
  void (*act)(ui::Timer&);
  std::vector<int> expected;  // tick times over the first 60 ms
};

class UiTimerRestart : public LoopFixture, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(UiTimerRestart, RestartsOnlyWhenEnabledOrGivenANewInterval) {
  ui::Timer t(app);
  t.SetInterval(10);
  std::vector<int> at;
  t.OnTimer = [&](ui::Object&) { at.push_back(int(app.Now())); };
  // 25 lies between two ticks: an undisturbed timer fires next at 30, a restarted one at 25 plus
  // its period, so the recorded times tell the two apart.
  app.PostAfter(25, [&] { GetParam().act(t); });
  app.RunFor(60);
  EXPECT_EQ(at, GetParam().expected);
}

// Setting the value a timer already has keeps its phase. A new interval counts from the moment of
// the change: 25 + 20 = 45, and the following tick at 65 is past the 60 ms run.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiTimerRestart,
    ::testing::Values(
        RestartCase{"nothing", [](ui::Timer&) {}, {10, 20, 30, 40, 50, 60}},
        RestartCase{
            "sameInterval", [](ui::Timer& t) { t.SetInterval(10); }, {10, 20, 30, 40, 50, 60}},
        RestartCase{"enableWhileEnabled",
                    [](ui::Timer& t) { t.SetEnabled(true); },
                    {10, 20, 30, 40, 50, 60}},
        RestartCase{"newInterval", [](ui::Timer& t) { t.SetInterval(20); }, {10, 20, 45}},
        RestartCase{"disableEnable",
                    [](ui::Timer& t) {
                      // Switching off and on restarts the period even though the interval stays
                      // 10, so the next tick is at 35 instead of 30.
                      t.SetEnabled(false);
                      t.SetEnabled(true);
                    },
                    {10, 20, 35, 45, 55}},
        RestartCase{"zero", [](ui::Timer& t) { t.SetInterval(0); }, {10, 20}},
        RestartCase{"zeroThenBack",
                    [](ui::Timer& t) {
                      // Passing through 0 makes the return to 10 a new interval, so counting
                      // starts again at 25.
                      t.SetInterval(0);
                      t.SetInterval(10);
                    },
                    {10, 20, 35, 45, 55}},
        RestartCase{"disabled", [](ui::Timer& t) { t.SetEnabled(false); }, {10, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTimer, PeriodZeroNeverRunsEvenWhenEnabled) {
  ui::Timer t(app);
  t.SetInterval(0);
  t.SetEnabled(false);
  t.SetEnabled(true);
  int ticks = 0;
  t.OnTimer = [&](ui::Object&) { ++ticks; };
  app.RunFor(10000);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(t.Running());
}

TEST_F(UiTimer, TimersDueTogetherFireInCreationOrderAfterPostedTasks) {
  ui::Timer first(app), second(app), third(app);
  // Started in another order than made.
  third.SetInterval(10);
  // This timer also ticks at 5 and comes due again at 10 together with the others. It still fires
  // before second and third, so neither the order of starting nor the latest restart decides.
  first.SetInterval(5);
  second.SetInterval(10);
  first.OnTimer = [&](ui::Object&) { Note("first"); };
  second.OnTimer = [&](ui::Object&) { Note("second"); };
  third.OnTimer = [&](ui::Object&) { Note("third"); };
  app.PostAfter(10, [&] { Note("task"); });
  app.RunFor(10);
  EXPECT_EQ(log,
            (std::vector<std::string>{"5 first", "10 task", "10 first", "10 second", "10 third"}));
}

TEST_F(UiTimer, AHandlerMayStopOrDestroyTimers) {
  auto other = std::make_unique<ui::Timer>(app);
  ui::Timer t(app);
  other->SetInterval(10);
  t.SetInterval(10);
  int otherTicks = 0;
  other->OnTimer = [&](ui::Object&) {
    ++otherTicks;
    // The count is raised before the reset, because the handler's captures may go away with the
    // timer that holds it.
    other.reset();  // destroys the timer from its own handler
  };
  t.OnTimer = [&](ui::Object&) { t.SetEnabled(false); };
  app.RunFor(100);
  // Both timers are due at 10. Destroying the first during its handler must not keep the second
  // from firing, which then switches itself off.
  EXPECT_EQ(otherTicks, 1);
  EXPECT_FALSE(t.Enabled());
}

using UiLoop = LoopFixture;

TEST_F(UiLoop, PostedTasksRunInOrderAtTheirTimes) {
  app.PostAfter(30, [&] { Note("c"); });
  app.Post([&] { Note("a"); });
  app.PostAfter(10, [&] {
    Note("b");
    // Posted without a delay from a task running at 10, this runs at 10 as well, ahead of the task
    // waiting for 30.
    app.Post([&] { Note("b2"); });
  });
  app.RunFor(5);
  EXPECT_EQ(log, (std::vector<std::string>{"0 a"}));
  app.RunFor(100);
  EXPECT_EQ(log, (std::vector<std::string>{"0 a", "10 b", "10 b2", "30 c"}));
  // The clock ends at 5 + 100, the end of the run, not at the last task's time.
  EXPECT_EQ(app.Now(), 105u);
}

TEST_F(UiLoop, RunUntilStopsWhenDoneOrWhenNothingCanHappen) {
  auto* loop = app.VirtualLoop();
  ASSERT_NE(loop, nullptr);
  bool flag = false;
  app.PostAfter(40, [&] { flag = true; });
  EXPECT_TRUE(loop->RunUntil([&] { return flag; }));
  EXPECT_EQ(app.Now(), 40u);
  // Nothing scheduled: gives up at once.
  EXPECT_FALSE(loop->RunUntil([] { return false; }));
  EXPECT_EQ(app.Now(), 40u);
  // Something runs forever: gives up at the run limit.
  ui::Timer t(app);
  t.SetInterval(1);
  loop->SetRunLimit(500);
  EXPECT_FALSE(loop->RunUntil([] { return false; }));
  // The limit counts from the start of the call: 40 + 500 = 540.
  EXPECT_EQ(app.Now(), 540u);
}

TEST_F(UiLoop, TasksPostedThroughAnEndedApplicationDoNotRun) {
  ui::VirtualEventLoop loop;
  // Hands out a loop it does not own, as both event loop and timer service, so the loop can
  // outlive the application.
  struct Backend : ui::Backend {
    ui::VirtualEventLoop& loop;
    explicit Backend(ui::VirtualEventLoop& l) : loop(l) {}
    ui::EventLoop& Loop() override { return loop; }
    ui::TimerService& Timers() override { return loop; }
    std::unique_ptr<ui::Peer> CreatePeer(ui::Control&) override { return nullptr; }
    ui::Rect ScreenRect() const override { return {0, 0, 800, 600}; }
    ui::Rect DesktopRect() const override { return {0, 0, 800, 600}; }
    const ui::SystemColours& Colours() const override { return ui::ClassicSystemColours(); }
  } backend(loop);
  bool ran = false;
  {
    ui::Application shortLived(boxes, &backend);
    shortLived.PostAfter(10, [&] { ran = true; });
  }
  // The application ended with the clock at 0; this run passes the task's due time of 10.
  loop.RunFor(20);
  EXPECT_FALSE(ran);
}

}  // namespace
