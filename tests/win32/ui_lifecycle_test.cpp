// Windows made, dropped and made again in one process, on the main thread and on a thread of
// the host's: the module's window classes exist only while a window of ours does.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui.h"
#include "ui/win32/backend.h"
#include "fakes/recording_message_box.h"
#include "wine_support.h"

namespace {

using ui::win32::WindowOf;

using RecordingBoxes = platform::fake::RecordingMessageBox;

// Checks that window classes come and go with the windows that use them, and that controls left
// without a window are reported. OneRun builds a backend, an application and a Busy form, runs the
// loop, notes what it sees and tears everything down, so its callers can check what remains. It is
// called in repeated rounds, on host threads, and beside a second thread that keeps its own form
// alive. The last test uses the Odd form and a window-creation hook to make some controls fail on
// purpose.
class Busy : public ui::Form {
 public:
  explicit Busy(ui::Application& app) : ui::Form(app), Tick(this) {
    SetCaption("Окно");
    SetClientSize(200, 150);
    Track.SetBounds(5, 5, 150, 30);
    Text.SetBounds(5, 40, 150, 16);
    Text.SetCaption("Метка");
    Grid.SetBounds(5, 60, 150, 60);
    // Short against the 150 ms that OneRun spends in the loop, so some ticks are expected even on
    // a slow machine.
    Tick.SetInterval(10);
    Tick.OnTimer = [this](ui::Object&) { ++ticks; };
  }
  int ticks = 0;
  ui::TrackBar Track{this};
  ui::Label Text{this};
  ui::StringGrid Grid{this};
  ui::Timer Tick;
};

// Asks the system itself rather than the module's own bookkeeping. The lookup is tied to the
// module instance, so a class of the same name registered by another module does not count.
bool ClassExists(const std::wstring& name) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExW(ui::win32::ModuleInstance(), name.c_str(), &wc) != 0;
}

// One run as the plug-in has it: a backend, an application and a form, used and dropped.
struct RunResult {
  // Kept only to ask IsWindow after the run; by then the window should be gone.
  HWND form = nullptr;
  int ticks = 0;
  bool registeredDuring = false;
  bool unregisterRefusedDuring = false;
};

// Runs wholly on the calling thread. What is needed from the form is copied into the result before
// the inner scope ends, because the form does not outlive the application.
RunResult OneRun() {
  RunResult run;
  auto backend = std::make_unique<ui::win32::Win32Backend>();
  RecordingBoxes boxes;
  {
    // The application gets a bare pointer to the backend, so the inner scope ends its life before
    // backend.reset() below.
    ui::Application app(boxes, backend.get());
    Busy& f = app.CreateForm<Busy>();
    f.Show();
    app.RunFor(150);
    run.form = WindowOf(f);
    run.ticks = f.ticks;
    // The refusal check that follows reads GetLastError only if UnregisterClassW failed, so a
    // success there counts as not refused.
    run.registeredDuring = ClassExists(ui::win32::FormClassName());
    // While windows of the class live, the system refuses to drop it.
    run.unregisterRefusedDuring =
        !UnregisterClassW(ui::win32::FormClassName().c_str(), ui::win32::ModuleInstance()) &&
        GetLastError() == ERROR_CLASS_HAS_WINDOWS;
  }
  backend.reset();
  return run;
}

TEST(Lifecycle, ClassesAreRegisteredWhileWindowsLiveAndGoneAfterTheLast) {
  EXPECT_FALSE(ui::win32::WindowClassesRegistered());
  // Later rounds prove that the classes can be registered again after they were dropped.
  for (int round = 0; round < 3; ++round) {
    RunResult run = OneRun();
    EXPECT_TRUE(run.registeredDuring) << round;
    EXPECT_TRUE(run.unregisterRefusedDuring) << round;
    EXPECT_GT(run.ticks, 0) << round;
    EXPECT_FALSE(IsWindow(run.form)) << round;
    // Checked by name with the system and, below, through the module's own flag, so the two cannot
    // disagree unnoticed.
    for (const std::wstring& name :
         {ui::win32::FormClassName(), ui::win32::ControlClassName(), ui::win32::LoopClassName()})
      EXPECT_FALSE(ClassExists(name)) << round;
    EXPECT_FALSE(ui::win32::WindowClassesRegistered()) << round;
  }
}

TEST(Lifecycle, ClassNamesBelongToTheModule) {
  wchar_t module[32];
  // The names must contain the module's load address, so two modules loaded in one process get
  // different class names.
  swprintf(module, 32, L"%p", static_cast<void*>(ui::win32::ModuleInstance()));
  for (const std::wstring& name :
       {ui::win32::FormClassName(), ui::win32::ControlClassName(), ui::win32::LoopClassName()})
    EXPECT_NE(name.find(module), std::wstring::npos);
  EXPECT_NE(ui::win32::FormClassName(), ui::win32::ControlClassName());
}

TEST(Lifecycle, AHostThreadCanMakeAndDropItsOwnWindows) {
  RunResult runs[2];
  for (RunResult& r : runs) {
    // Each thread is joined before the next starts, so the second has to register the classes
    // afresh, and reading the results afterwards needs no lock.
    std::thread host([&r] { r = OneRun(); });
    host.join();
  }
  for (const RunResult& r : runs) {
    EXPECT_TRUE(r.registeredDuring);
    EXPECT_GT(r.ticks, 0);
  }
  EXPECT_FALSE(ui::win32::WindowClassesRegistered());
}

TEST(Lifecycle, WindowsOnTwoThreadsKeepTheClassesUntilBothAreGone) {
  // Both events are manual-reset and start unset: ready says the other thread's form is shown,
  // finish tells that thread to end.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    ui::win32::Win32Backend backend;
    RecordingBoxes boxes;
    ui::Application app(boxes, &backend);
    app.CreateForm<Busy>().Show();
    SetEvent(ready);
    while (WaitForSingleObject(finish, 0) == WAIT_TIMEOUT) app.RunFor(20);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  // Starts and ends a full run while the other thread's form is still up, so this teardown must
  // not take the shared classes away.
  RunResult mine = OneRun();
  EXPECT_TRUE(mine.registeredDuring);
  // Our windows are gone, the other thread's are not.
  EXPECT_TRUE(ui::win32::WindowClassesRegistered());
  SetEvent(finish);
  // The other thread's application and backend are destroyed as its lambda returns, so the flag
  // may be checked only after the join. The events are closed later still, since that thread polls
  // finish.
  other.join();
  EXPECT_FALSE(ui::win32::WindowClassesRegistered());
  CloseHandle(ready);
  CloseHandle(finish);
}

// A control left without a window is reported, with its name and the reason, and the rest of
// the form still gets its windows.
class Alien : public ui::Control {
 public:
  using ui::Control::Control;
  ui::ControlKind Kind() const override { return ui::ControlKind(999); }  // no peer for it
};

// Must equal, character for character, the narrow caption set in Odd and again on the list in the
// test; the hook compares the whole string.
constexpr wchar_t kRefusedCaption[] = L"refuse this window";

class Odd : public ui::Form {
 public:
  explicit Odd(ui::Application& app) : ui::Form(app) {
    SetClientSize(200, 150);
    Box.SetName("Box");
    Box.SetBounds(5, 5, 50, 50);
    Inside.SetName("Inside");
    Refused.SetName("Refused");
    Refused.SetBounds(60, 5, 50, 50);
    Refused.SetCaption("refuse this window");
    InRefused.SetName("InRefused");
    Fine.SetName("Fine");
    Fine.SetBounds(5, 100, 75, 25);
    List.SetName("List");
    List.SetBounds(120, 5, 70, 90);
    List.SetItems({"1", "2"});
  }
  // Each parent is declared before the control that takes its address, so it is already
  // constructed when the child is attached to it.
  Alien Box{this};
  ui::Label Inside{&Box};
  ui::Panel Refused{this};
  ui::Label InRefused{&Refused};
  ui::Button Fine{this};
  ui::CheckListBox List{this};
};

struct Report {
  std::string name;
  ui::win32::Windowless why;
  bool operator==(const Report& o) const { return name == o.name && why == o.why; }
};
// File-wide because Record is a plain function with no state of its own; the test empties it
// before each part.
std::vector<Report> reports;
void Record(const ui::Control& control, ui::win32::Windowless why) {
  reports.push_back({control.Name(), why});
}

// The system refuses to make a window, as it may when it runs out of them.
LRESULT CALLBACK RefuseMarked(int code, WPARAM wp, LPARAM lp) {
  // A non-zero return for this code makes the window creation fail. Other codes and other captions
  // are passed on untouched.
  if (code == HCBT_CREATEWND) {
    const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs->lpszName;
    // The name can be null or a resource number in place of a pointer, so both are ruled out
    // before it is read as a string.
    if (name && !IS_INTRESOURCE(name) && std::wstring(name) == kRefusedCaption) return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST(Lifecycle, AControlLeftWithoutAWindowIsReportedWithItsNameAndWhy) {
  using ui::win32::Windowless;
  reports.clear();
  const ui::win32::WindowlessReport previous = ui::win32::SetWindowlessReport(Record);
  // Limited to this thread and set before the form is created, so it sees the creation of the
  // form's windows.
  HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseMarked, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  {
    ui::win32::Win32Backend backend;
    RecordingBoxes boxes;
    ui::Application app(boxes, &backend);
    Odd& form = app.CreateForm<Odd>();
    form.Show();
    app.RunFor(50);
    EXPECT_EQ(reports, (std::vector<Report>{{"Box", Windowless::NoPeerForKind},
                                            {"Inside", Windowless::NoParentWindow},
                                            {"Refused", Windowless::WindowRefused},
                                            {"InRefused", Windowless::NoParentWindow}}));
    for (ui::Control* c :
         std::vector<ui::Control*>{&form.Box, &form.Inside, &form.Refused, &form.InRefused})
      EXPECT_EQ(WindowOf(*c), nullptr) << c->Name();
    ASSERT_NE(WindowOf(form.Fine), nullptr);
    EXPECT_EQ(GetParent(WindowOf(form.Fine)), WindowOf(form));
    // A check list makes its window again for a new column layout: refused, it says so too.
    ASSERT_NE(WindowOf(form.List), nullptr);
    reports.clear();
    // The caption has to be in place before the columns change, as the hook judges the new window
    // by its caption.
    form.List.SetCaption("refuse this window");
    form.List.SetColumns(2);
    EXPECT_EQ(reports, (std::vector<Report>{{"List", Windowless::WindowRefused}}));
    EXPECT_EQ(WindowOf(form.List), nullptr);
  }
  UnhookWindowsHookEx(hook);
  // The setter returns the callback it replaces, which shows that Record was still installed, and
  // puts the earlier one back.
  EXPECT_EQ(ui::win32::SetWindowlessReport(previous), &Record);
  EXPECT_FALSE(ui::win32::WindowClassesRegistered());
}

}  // namespace
