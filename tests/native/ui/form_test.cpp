// Forms and the application: mouse capture, modal showing on the running clock, Enter and close,
// the standard error box, peers attached and told what changed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "ui/ui.h"

namespace {

// Drives forms through user-style calls such as UserMouseDown, UserClick and UserClose, then
// compares what handlers, message boxes and peers recorded with exact expected values. The small
// form types keep their own logs and tick counts, and BoxRecorder collects error boxes instead of
// displaying them. Time advances while RunFor, Run or ShowModal is running the loop, so anything
// that must happen while a dialog is open is posted with PostAfter before ShowModal blocks. Tests
// share FormFixture unless they need their own backend or must watch an Application being
// destroyed.
struct Box {
  std::string text, caption;
  platform::MessageIcon icon;
};

class BoxRecorder : public platform::MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view caption, platform::MessageIcon icon) override {
    // The views are copied into strings because the record is read long after the call, when the
    // caller's text may be gone.
    shown.push_back(Box{std::string(text), std::string(caption), icon});
  }
  std::vector<Box> shown;
};

// The curve editor's window in miniature: a graph area above a bottom panel.
struct MainForm : ui::Form {
  explicit MainForm(ui::Application& app) : ui::Form(app) {
    SetClientSize(599, 501);
    // With a client height of 501 and a panel of 228 at the bottom, the panel covers y from 273
    // down. The capture cases rely on this: y 100 is the form's own surface, while 300, 350 and
    // 400 are over the panel.
    Panel2.SetHeight(228);
    Panel2.SetAlign(ui::alBottom);
    // An interval of 1 makes ticks a count of elapsed milliseconds, which lets tests work out from
    // it when something happened.
    Timer2.SetInterval(1);
    Timer2.OnTimer = [this](ui::Object&) { ++ticks; };
    OnMouseDown = [this](ui::Object&, ui::MouseButton b, ui::ShiftState s, int x, int y) {
      log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(s) + " " +
                    std::to_string(x) + "," + std::to_string(y));
    };
    OnMouseMove = [this](ui::Object&, ui::ShiftState s, int x, int y) {
      log.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," +
                    std::to_string(y));
    };
  }
  // Panel2 must stay declared before TrackBar1, which takes its address as parent. The constructor
  // body runs after these members are built, so it can configure them.
  ui::Panel Panel2{this};
  ui::TrackBar TrackBar1{&Panel2};
  ui::Timer Timer2{this};
  int ticks = 0;
  std::vector<std::string> log;
};

// Both buttons record their name and then call Close without setting a modal result, so ShowModal
// reports mrCancel even after "ok". Button1 is the default button, the one Enter presses when no
// other button has the focus.
struct Dialog : ui::Form {
  explicit Dialog(ui::Application& app) : ui::Form(app) {
    SetBorderStyle(ui::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientSize(322, 200);
    Button1.SetDefault(true);
    Button1.OnClick = [this](ui::Object&) {
      clicked.push_back("ok");
      Close();
    };
    Button2.OnClick = [this](ui::Object&) {
      clicked.push_back("cancel");
      Close();
    };
    OnShow = [this](ui::Object&) { clicked.push_back("show"); };
  }
  ui::Button Button2{this};
  ui::Button Button1{this};
  std::vector<std::string> clicked;
};

struct FormFixture : ::testing::Test {
  // Declared before app, so it is built first and destroyed last. The application reports errors
  // from OnDestroy handlers while it is being destroyed, and the recorder must still exist then.
  BoxRecorder boxes;
  ui::Application app{boxes};
};

// --- Mouse capture

struct MouseStep {
  enum Kind { Down, Move, Up } kind;
  ui::MouseButton button;
  ui::ShiftState shift;
  int x, y;
};

struct CaptureCase {
  const char* name;
  std::vector<MouseStep> steps;
  // The whole log in order, so an event that wrongly reached the form fails the case just as a
  // missing one does.
  std::vector<std::string> expected;
};

class UiFormCapture : public FormFixture, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(UiFormCapture, ALeftPressOnTheSurfaceHoldsTheMouseUntilRelease) {
  auto& f = app.CreateForm<MainForm>();
  f.Show();
  for (const MouseStep& s : GetParam().steps) {
    switch (s.kind) {
      case MouseStep::Down: f.UserMouseDown(s.button, s.shift, s.x, s.y); break;
      case MouseStep::Move: f.UserMouseMove(s.shift, s.x, s.y); break;
      case MouseStep::Up: f.UserMouseUp(s.button, s.shift, s.x, s.y); break;
    }
  }
  EXPECT_EQ(f.log, GetParam().expected);
}

constexpr auto L = ui::mbLeft;
constexpr auto R = ui::mbRight;
INSTANTIATE_TEST_SUITE_P(
    Cases, UiFormCapture,
    ::testing::Values(
        CaptureCase{"dragLeavesAndComesBack",
                    {{MouseStep::Down, L, ui::ssLeft, 100, 100},
                     {MouseStep::Move, L, ui::ssLeft, 100, 80},
                     {MouseStep::Move, L, ui::ssLeft, 700, -40},  // outside the window
                     {MouseStep::Move, L, ui::ssLeft, 100, 400},  // over the panel
                     {MouseStep::Up, L, 0, 100, 400},
                     {MouseStep::Move, L, 0, 100, 400},  // over the panel, released
                     {MouseStep::Move, L, 0, 700, -40},  // outside, released
                     {MouseStep::Move, L, 0, 100, 50}},  // over the surface again
                    {"down 0 8 100,100", "move 8 100,80", "move 8 700,-40", "move 8 100,400",
                     "move 0 100,50"}},
        CaptureCase{"pressOnAControlIsNotTheForms",
                    {{MouseStep::Down, L, ui::ssLeft, 100, 300},
                     {MouseStep::Move, L, ui::ssLeft, 100, 100},  // over the surface: a plain move
                     {MouseStep::Move, L, ui::ssLeft, 100, 350}},
                    {"move 8 100,100"}},
        CaptureCase{"rightPressTakesNoCapture",
                    {{MouseStep::Down, R, ui::ssRight, 50, 50},
                     {MouseStep::Move, R, ui::ssRight, 50, 40},
                     {MouseStep::Move, R, ui::ssRight, 50, 300},
                     {MouseStep::Move, R, ui::ssRight, -5, 40}},
                    {"down 1 16 50,50", "move 16 50,40"}},
        CaptureCase{"rightReleaseKeepsTheLeftCapture",
                    {{MouseStep::Down, L, ui::ssLeft, 50, 50},
                     {MouseStep::Up, R, ui::ssLeft, 50, 50},
                     {MouseStep::Move, L, ui::ssLeft, 50, 900}},
                    {"down 0 8 50,50", "move 8 50,900"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormFixture, CaptureGoesWhenTheWindowSystemTakesItOrTheFormHides) {
  auto& f = app.CreateForm<MainForm>();
  f.Show();
  f.UserMouseDown(ui::mbLeft, ui::ssLeft, 10, 10);
  EXPECT_TRUE(f.MouseCaptured());
  f.UserCaptureLost();
  EXPECT_FALSE(f.MouseCaptured());
  // Pressed again because the capture was just lost; without a fresh one the check after Hide
  // would pass without testing anything.
  f.UserMouseDown(ui::mbLeft, ui::ssLeft, 10, 10);
  f.Hide();
  EXPECT_FALSE(f.MouseCaptured());
}

// --- Modal showing

TEST_F(FormFixture, ModalDialogRunsOnTheSameClockAndTimersGoOn) {
  auto& main = app.CreateForm<MainForm>();
  main.Show();
  ui::ModalResult result = -1;
  int ticksWhenOpen = 0, ticksWhenClosed = 0;
  // The dialog is opened from inside posted work, so ShowModal runs a nested loop while the outer
  // RunFor is still on the stack. Timer2 must go on ticking through that nested loop.
  app.PostAfter(100, [&] {
    auto& d = app.CreateForm<Dialog>();
    ticksWhenOpen = main.ticks;
    // Posted before ShowModal, since that call does not return until the dialog ends. It falls due
    // at 100 + 250 = 350. Capturing by reference is sound here because the enclosing lambda is
    // still waiting in ShowModal when this runs.
    app.PostAfter(250, [&] {
      EXPECT_TRUE(main.DisabledByModal());
      main.TrackBar1.UserSetPosition(5);  // the main window takes no input meanwhile
      d.Button1.UserClick();
    });
    result = d.ShowModal();
    ticksWhenClosed = main.ticks;
    EXPECT_EQ(d.clicked, (std::vector<std::string>{"show", "ok"}));
    EXPECT_FALSE(d.Visible());
    // Closing merely hides the dialog; it stays in the application's list until destroyed, and the
    // final count of one form depends on this call.
    app.DestroyForm(d);
  });
  app.RunFor(1000);
  EXPECT_EQ(result, ui::mrCancel);  // Close on a modal form without a result
  // Posted work runs before the timer tick of the same moment.
  EXPECT_EQ(ticksWhenOpen, 99);
  // Opened at 100 after 99 ticks and closed at 350 before that moment's tick, which gives 349.
  EXPECT_EQ(ticksWhenClosed, 349);
  EXPECT_EQ(main.ticks, 1000);
  EXPECT_EQ(main.TrackBar1.Position(), 0);
  EXPECT_FALSE(main.DisabledByModal());
  EXPECT_EQ(app.Forms().size(), 1u);
}

TEST_F(FormFixture, ButtonResultsAndEnterEndTheModalLoop) {
  auto& d = app.CreateForm<Dialog>();
  d.Button1.SetModalResult(ui::mrOk);
  // Removes the handler that calls Close, so the button's modal result alone has to end the loop.
  d.Button1.OnClick = nullptr;
  // Null means that no button has the focus, so Enter goes to the default button, Button1.
  app.PostAfter(10, [&] { EXPECT_TRUE(d.UserPressEnter(nullptr)); });
  EXPECT_EQ(d.ShowModal(), ui::mrOk);
  // Centred on the 1024 x 768 headless screen.
  EXPECT_EQ(d.Left(), (1024 - 322) / 2);
  EXPECT_EQ(d.Top(), (768 - 200) / 2);
  // Enter on another button presses that one; Esc presses nothing without a cancel button.
  d.clicked.clear();
  app.PostAfter(10, [&] {
    EXPECT_FALSE(d.UserPressEscape());
    EXPECT_TRUE(d.UserPressEnter(&d.Button2));
  });
  EXPECT_EQ(d.ShowModal(), ui::mrCancel);
  EXPECT_EQ(d.clicked, (std::vector<std::string>{"show", "cancel"}));
}

TEST_F(FormFixture, TitleBarCloseOfAModalDialogCancelsIt) {
  auto& d = app.CreateForm<Dialog>();
  app.PostAfter(10, [&] { d.UserClose(); });
  EXPECT_EQ(d.ShowModal(), ui::mrCancel);
}

TEST_F(FormFixture, ModalLoopThatNothingEndsGivesUp) {
  auto& d = app.CreateForm<Dialog>();
  // Dialog has no timer and nothing was posted, so no future event could close it. ShowModal then
  // hides the form and returns mrNone instead of waiting forever.
  EXPECT_EQ(d.ShowModal(), ui::mrNone);
  EXPECT_FALSE(d.Visible());
  // A form that is already visible cannot be shown modally; it has to be hidden first.
  EXPECT_THROW(
      {
        d.Show();
        d.ShowModal();
      },
      std::logic_error);
}

TEST_F(FormFixture, DestroyingAModalFormFromATimerEndsItsLoopFirst) {
  auto& main = app.CreateForm<MainForm>();
  auto& d = app.CreateForm<Dialog>();
  main.Timer2.OnTimer = [&](ui::Object&) {
    // Runs inside d's own modal loop, with ShowModal still on the stack. The form is therefore
    // only marked destroyed here, which keeps the Destroyed check below valid, and the object goes
    // away in the following RunFor. After that d must not be touched.
    if (app.Now() == 50) app.DestroyForm(d);
  };
  EXPECT_EQ(d.ShowModal(), ui::mrNone);
  EXPECT_TRUE(d.Destroyed());
  EXPECT_FALSE(main.DisabledByModal());
  app.RunFor(1);
  EXPECT_EQ(app.Forms().size(), 1u);  // gone once its loop was left
}

// --- Closing

struct CloseCase {
  const char* name;
  ui::CloseAction action;
  bool visibleAfter;
  bool existsAfterLoop;
};

class UiFormClose : public FormFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(UiFormClose, CloseActionDecides) {
  auto& f = app.CreateForm<Dialog>();
  f.OnClose = [&](ui::Object&, ui::CloseAction& a) {
    // The handler receives caHide as the default action and may replace it through the reference.
    EXPECT_EQ(a, ui::caHide);
    a = GetParam().action;
  };
  f.Show();
  f.UserClose();
  EXPECT_EQ(f.Visible(), GetParam().visibleAfter);
  // With caFree the form is hidden at once but removed by the loop, so f is read before this line
  // and must not be used after it.
  app.RunFor(1);
  EXPECT_EQ(app.Forms().size(), GetParam().existsAfterLoop ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiFormClose,
                         ::testing::Values(CloseCase{"hide", ui::caHide, false, true},
                                           CloseCase{"none", ui::caNone, true, true},
                                           CloseCase{"free", ui::caFree, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormFixture, ClosingTheMainFormEndsRun) {
  auto& f = app.CreateForm<MainForm>();
  app.SetMainForm(&f);
  app.PostAfter(500, [&] { f.UserClose(); });
  app.Run();
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(app.Now(), 500u);
  EXPECT_EQ(f.ticks, 499);  // the close at 500 ran before that moment's tick
}

// --- Errors escaping handlers

struct Failing : ui::Form {
  explicit Failing(ui::Application& app) : ui::Form(app) {
    // CreateForm calls this handler once the constructor has finished, so the maximum of 300 set
    // below is already in place when the value 7 is assigned.
    OnCreate = [this](ui::Object&) {
      Slider1.SetValue(7);
      throw std::runtime_error("'' is not a valid integer value");
    };
    OnShow = [this](ui::Object&) { shown = true; };
    Slider1.SetMaxValue(300);
  }
  ui::SkinSlider Slider1{this};
  bool shown = false;
};

TEST_F(FormFixture, AnErrorEscapingCreateIsShownAndTheFormThenWorks) {
  app.SetTitle("LPTKivrel");
  auto& f = app.CreateForm<Failing>();
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The box adds a full stop to a message that lacks one.
  EXPECT_EQ(boxes.shown[0].text, "'' is not a valid integer value.");
  EXPECT_EQ(boxes.shown[0].caption, "LPTKivrel");
  EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(f.Slider1.Value(), 7);  // what ran before the error stays done
  f.Show();
  EXPECT_TRUE(f.shown);
}

struct ErrorCase {
  const char* name;
  const char* message;
  const char* shown;
};

class UiErrorBox : public FormFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(UiErrorBox, ErrorsFromUserInputAndTimersAreShownAndTheLoopGoesOn) {
  app.SetTitle("LPTKivrel");
  auto& f = app.CreateForm<MainForm>();
  f.TrackBar1.OnChange = [&](ui::Object&) { throw std::runtime_error(GetParam().message); };
  // A change made as the user goes through the application's error handling, so the exception
  // becomes a box and does not reach the test. The position was set before OnChange ran and stays
  // at 3.
  f.TrackBar1.UserSetPosition(3);
  ui::Timer t(app);
  t.SetInterval(10);
  t.OnTimer = [&](ui::Object&) { throw std::runtime_error(GetParam().message); };
  app.RunFor(20);
  // One box from the track bar and two from the timer, at 10 and 20. The second tick shows that a
  // throwing handler does not stop its timer.
  ASSERT_EQ(boxes.shown.size(), 3u);
  for (const Box& b : boxes.shown) {
    EXPECT_EQ(b.text, GetParam().shown);
    EXPECT_EQ(b.caption, "LPTKivrel");
  }
  EXPECT_EQ(f.TrackBar1.Position(), 3);
  EXPECT_EQ(f.ticks, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiErrorBox,
    ::testing::Values(
        ErrorCase{"plain", "Unable to write to C:\\Program Files\\Winamp\\Plugins\\Setup.ini",
                  "Unable to write to C:\\Program Files\\Winamp\\Plugins\\Setup.ini."},
        ErrorCase{"alreadyEnded", "Disk full.", "Disk full."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormFixture, AnErrorFromCodeReachesTheCaller) {
  auto& f = app.CreateForm<MainForm>();
  f.TrackBar1.OnChange = [](ui::Object&) { throw std::runtime_error("x"); };
  // SetPosition fires OnChange as UserSetPosition does, but called from code it lets the exception
  // through to the caller and shows no box.
  EXPECT_THROW(f.TrackBar1.SetPosition(4), std::runtime_error);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FormFixture, DestroyingTheApplicationDestroysItsFormsNewestFirst) {
  std::vector<std::string> order;
  // Both order and local are declared outside the inner block because the handlers and the error
  // box write to them while second is being destroyed at its end.
  BoxRecorder local;
  {
    ui::Application second(local);
    second.SetTitle("t");
    auto& a = second.CreateForm<MainForm>();
    auto& b = second.CreateForm<Dialog>();
    a.OnDestroy = [&](ui::Object&) { order.push_back("a"); };
    b.OnDestroy = [&](ui::Object&) {
      order.push_back("b");
      // Thrown by the form destroyed first, so that "a" appearing in the order proves the
      // remaining forms are still destroyed.
      throw std::runtime_error("Unable to write");
    };
    EXPECT_EQ(second.Forms().size(), 2u);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  ASSERT_EQ(local.shown.size(), 1u);  // the error of one handler does not stop the others
  EXPECT_EQ(local.shown[0].text, "Unable to write.");
}

// --- Painting and peers

TEST_F(FormFixture, TheClientAreaIsABitmapInTheWindowColour) {
  auto& f = app.CreateForm<MainForm>();
  EXPECT_EQ(f.ClientBitmap().Width(), 599);
  EXPECT_EQ(f.ClientBitmap().Height(), 501);
  const ui::Colour face = ui::ClassicSystemColours().Resolve(ui::clBtnFace);
  EXPECT_EQ(f.ClientBitmap().Pixel(0, 0), face);
  ui::Bitmap graph(578, 252);
  graph.Canvas().Brush.Colour = ui::clBlack;
  graph.Canvas().FillRect(graph.Bounds());
  f.Canvas().Draw(10, 10, graph);
  EXPECT_EQ(f.ClientBitmap().Pixel(10, 10), ui::clBlack);
  // The 578 x 252 bitmap drawn at 10,10 covers x from 10 to 587 and y from 10 to 261, so this is
  // its last pixel and x 588 is already background.
  EXPECT_EQ(f.ClientBitmap().Pixel(587, 261), ui::clBlack);
  EXPECT_EQ(f.ClientBitmap().Pixel(588, 261), face);
  f.Canvas().Brush.Colour = ui::clBtnFace;
  // Right and bottom are exclusive: 10 + 578 = 588 and 10 + 252 = 262 cover exactly the area of
  // the bitmap.
  f.Canvas().FillRect({10, 10, 588, 262});
  EXPECT_EQ(f.ClientBitmap().Pixel(10, 10), face);
}

// Kept apart from the peers because their destructors write to it; it has to outlive the backend
// and the application.
struct PeerLog {
  std::vector<std::string> lines;
};

class RecordingPeer : public ui::Peer {
 public:
  RecordingPeer(PeerLog& log, std::string name) : log_(log), name_(std::move(name)) {
    log_.lines.push_back("create " + name_);
  }
  ~RecordingPeer() override { log_.lines.push_back("destroy " + name_); }
  void Sync(ui::Property what) override {
    log_.lines.push_back("sync " + name_ + " " + std::to_string(int(what)));
  }
  void Invalidate(const ui::Rect& r) override {
    log_.lines.push_back("paint " + name_ + " " + std::to_string(r.Left) + "," +
                         std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                         std::to_string(r.Bottom));
  }

 private:
  PeerLog& log_;
  std::string name_;
};

class RecordingBackend : public ui::Backend {
 public:
  explicit RecordingBackend(PeerLog& log) : log_(log) {}
  ui::EventLoop& Loop() override { return loop_; }
  // The same object serves posted work and timers, so both run on one clock.
  ui::TimerService& Timers() override { return loop_; }
  std::unique_ptr<ui::Peer> CreatePeer(ui::Control& c) override {
    if (c.Kind() == ui::ControlKind::Bevel) return nullptr;  // a backend may leave some out
    // An unnamed control is logged by the number of its kind, so each line still identifies
    // something.
    return std::make_unique<RecordingPeer>(
        log_, c.Name().empty() ? std::to_string(int(c.Kind())) : c.Name());
  }
  ui::Rect ScreenRect() const override { return {0, 0, 640, 480}; }
  ui::Rect DesktopRect() const override { return {0, 0, 640, 440}; }
  const ui::SystemColours& Colours() const override { return ui::ClassicSystemColours(); }

 private:
  PeerLog& log_;
  ui::VirtualEventLoop loop_;
};

// Track is a child of Panel while the others belong to the form, which gives the peer test two
// levels of nesting. The setters called in the constructor leave no sync lines, because peers are
// created after it has run, when the names are already set.
struct Named : ui::Form {
  explicit Named(ui::Application& app) : ui::Form(app) {
    SetName("form");
    Panel.SetName("panel");
    Track.SetName("track");
    Check.SetName("check");
    SetPosition(ui::poDesktopCenter);
    SetClientSize(100, 40);
  }
  ui::Panel Panel{this};
  ui::TrackBar Track{&Panel};
  ui::Bevel Bevel{this};
  ui::CheckBox Check{this};
};

TEST(UiPeers, AttachedParentsFirstToldWhatChangedAndDestroyedChildrenFirst) {
  PeerLog log;
  // The order of log, backend, boxes and app matters: app is destroyed first, while everything it
  // refers to still exists.
  RecordingBackend backend(log);
  BoxRecorder boxes;
  ui::Application app(boxes, &backend);
  auto& f = app.CreateForm<Named>();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"create form", "create panel", "create track",
                                                 "create check"}));
  log.lines.clear();
  f.Track.SetPosition(3);
  f.Check.SetChecked(true);
  f.Canvas().Brush.Colour = ui::clRed;
  f.Canvas().FillRect({5, 5, 20, 10});
  f.Show();
  // The desktop is 640 x 440, so (640 - 100) / 2 = 270 and (440 - 40) / 2 = 200. The 480 high
  // screen would have given a top of 220.
  EXPECT_EQ(f.Left(), 270);  // centred on the desktop, not the screen
  EXPECT_EQ(f.Top(), 200);
  // Bounds comes before Visible, so the peer is already in its centred place when it is told to
  // appear.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"sync track " + std::to_string(int(ui::Property::Position)),
                                      "sync check " + std::to_string(int(ui::Property::Checked)),
                                      "paint form 5,5,20,10",
                                      "sync form " + std::to_string(int(ui::Property::Bounds)),
                                      "sync form " + std::to_string(int(ui::Property::Visible))}));
  // Asked to the front: only a visible form goes there.
  log.lines.clear();
  f.BringToFront();
  f.Hide();
  f.BringToFront();
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"sync form " + std::to_string(int(ui::Property::ZOrder)),
                                      "sync form " + std::to_string(int(ui::Property::Visible))}));
  log.lines.clear();
  // No modal loop is running for this form, so its peers are destroyed within the call, in the
  // reverse of the order they were created.
  app.DestroyForm(f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"destroy check", "destroy track", "destroy panel",
                                                 "destroy form"}));
}

TEST_F(FormFixture, HitTestHookMayAnswerCaptionForTheClientArea) {
  auto& f = app.CreateForm<MainForm>();
  EXPECT_EQ(f.UserHitTest(5, 5, ui::HitTest::Client), ui::HitTest::Client);
  // The hook gets the answer so far by reference and may change it. It alters Client alone, so
  // Nowhere passes through unchanged.
  f.OnHitTest = [](ui::Object&, int, int, ui::HitTest& result) {
    if (result == ui::HitTest::Client) result = ui::HitTest::Caption;
  };
  EXPECT_EQ(f.UserHitTest(5, 5, ui::HitTest::Client), ui::HitTest::Caption);
  EXPECT_EQ(f.UserHitTest(5, 5, ui::HitTest::Nowhere), ui::HitTest::Nowhere);
}

TEST(UiApplication, ApplicationsComeAndGoInOneProcess) {
  // Each round must start from a clock at zero with no timers left over; state shared between
  // applications would make the second round differ from 50.
  for (int round = 0; round < 3; ++round) {
    BoxRecorder boxes;
    ui::Application app(boxes);
    auto& f = app.CreateForm<MainForm>();
    app.RunFor(50);
    EXPECT_EQ(f.ticks, 50) << round;
    EXPECT_EQ(app.Now(), 50u) << round;
  }
}

}  // namespace
