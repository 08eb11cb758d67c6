// The browser backend of the window layer: the forms as JSON, a page's actions through the
// controls' user methods (with the controls' own event rules), work posted from other threads,
// and modal dialogs that wait for the page.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "ui/ui.h"
#include "ui/web/form_json.h"
#include "ui/web/user_actions.h"
#include "ui/web/web_backend.h"

namespace {

using nlohmann::json;

// Tests the browser backend on real forms without a browser. JSON actions go in through Do, the
// forms come back as JSON from DescribeForms, and handlers set by the fixture write their names to
// events, so a test can compare state, description and fired events. Work from other threads
// enters through the backend's shared inbox and runs when the loop turns. The dialog tests use
// real threads and short sleeps, because ShowModal holds its caller until a click arrives through
// the inbox or the stop flag is set.
class NoBoxes : public platform::MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view, platform::MessageIcon) override {
    ADD_FAILURE() << "unexpected message box: " << text;
  }
};

// The smallest form that can end a modal loop: a click on Ok gives the form the result mrOk, which
// ShowModal returns. The names set here are the ones the page's actions use to find the form and
// its button.
struct Dialog : ui::Form {
  explicit Dialog(ui::Application& app) : ui::Form(app) {
    SetName("Dialog1");
    SetClientSize(200, 100);
    Ok.SetName("Ok");
    Ok.SetCaption("OK");
    Ok.SetModalResult(ui::mrOk);
  }
  ui::Button Ok{this};
};

// One window with a control for each kind of action the tests send, plus some that must refuse
// input: a read-only edit, a hidden label and a track bar inside a disabled panel. Handlers are
// left to the fixture, so the window itself records nothing.
struct Window : ui::Form {
  explicit Window(ui::Application& app) : ui::Form(app) {
    SetName("Window1");
    SetClientSize(300, 200);
    TrackBar1.SetName("TrackBar1");
    // The upper end of 500 is what the refusal tests run against, with 600 and 900 above it and -1
    // below.
    TrackBar1.SetRange(0, 500);
    CheckBox1.SetName("CheckBox1");
    RadioGroup1.SetName("RadioGroup1");
    RadioGroup1.SetItems({"Нет", "Уровень", "Спектр"});
    ComboBox1.SetName("ComboBox1");
    ComboBox1.SetItems({"1", "2"});
    CheckListBox1.SetName("CheckListBox1");
    CheckListBox1.SetItems({"a", "b"});
    StringGrid1.SetName("StringGrid1");
    StringGrid1.SetColCount(3);
    StringGrid1.SetRowCount(2);
    // One fixed column and no fixed row: column 0 takes no clicks, while row 0 does from column 1
    // on. The refusal test clicks cell 0,0 for this reason.
    StringGrid1.SetFixedCols(1);
    StringGrid1.SetFixedRows(0);
    Edit1.SetName("Edit1");
    Edit1.SetReadOnly(true);
    Label1.SetName("Label1");
    Label1.SetCaption("Частота");
    Label1.SetFontColour(ui::clRed);
    Open.SetName("Open");
    Panel1.SetName("Panel1");
    Hidden1.SetName("Hidden1");
    // Only the panel is switched off. Disabled1 keeps its own enabled flag and is blocked through
    // its parent.
    Panel1.SetEnabled(false);
    Hidden1.Hide();
  }
  ui::TrackBar TrackBar1{this};
  ui::CheckBox CheckBox1{this};
  ui::RadioGroup RadioGroup1{this};
  ui::ComboBox ComboBox1{this};
  ui::CheckListBox CheckListBox1{this};
  ui::StringGrid StringGrid1{this};
  ui::Edit Edit1{this};
  ui::Label Label1{this};
  ui::Button Open{this};
  ui::Panel Panel1{this};
  // Its parent is the panel, not the form, so it must stay below Panel1 in this list: members are
  // built in order of declaration.
  ui::TrackBar Disabled1{&Panel1};
  ui::Label Hidden1{this};
};

// The order of members matters: app takes boxes and backend by reference or pointer, so both must
// be built before it and destroyed after it. form refers to a window created through app.
struct WebFixture : ::testing::Test {
  NoBoxes boxes;
  ui::web::WebBackend backend;
  ui::Application app{boxes, &backend};
  Window& form = app.CreateForm<Window>();
  std::vector<std::string> events;

  WebFixture() {
    form.Show();
    form.Disabled1.SetName("Disabled1");
    // The returned handler keeps the bare pointer to the name, which is fine for the string
    // literals passed below but would dangle for a temporary string.
    auto record = [this](const char* name) {
      return [this, name](ui::Object&) { events.push_back(name); };
    };
    form.TrackBar1.OnChange = record("TrackBar1Change");
    form.CheckBox1.OnClick = record("CheckBox1Click");
    form.RadioGroup1.OnClick = record("RadioGroup1Click");
    form.ComboBox1.OnChange = record("ComboBox1Change");
    form.CheckListBox1.OnClickCheck = record("CheckListBox1ClickCheck");
    form.StringGrid1.OnClick = record("StringGrid1Click");
    form.Label1.OnClick = record("Label1Click");
  }

  // Text that is not valid JSON throws from the parser before any action is looked at, so refusals
  // are tested with well-formed text only.
  ui::web::ActionsResult Do(const std::string& text) {
    return ui::web::ApplyActions(app, json::parse(text));
  }

  // Searches depth first and returns the first node with the name, or null. The pointer leads into
  // the tree passed in, so that tree must outlive it; call it on a named json, not on a temporary.
  // Controls inside a panel are found through the panel's own children.
  const json* Find(const json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (auto children = node.find("children"); children != node.end())
      for (const json& child : *children)
        if (const json* found = Find(child, name)) return found;
    return nullptr;
  }
};

TEST_F(WebFixture, ActionsGoThroughTheUserMethodsAndKeepTheEventRules) {
  ASSERT_TRUE(Do(R"({"form":"Window1","control":"TrackBar1","action":"position","value":300})").Ok);
  EXPECT_EQ(form.TrackBar1.Position(), 300);
  // The same position again is no change, so no event.
  ASSERT_TRUE(Do(R"({"form":"Window1","control":"TrackBar1","action":"position","value":300})").Ok);
  // The click checks the box, so the check action after it finds nothing to change. The combo box
  // is given index 1 twice on purpose: choosing the same item again still fires its event, unlike
  // the track bar's repeated position.
  ASSERT_TRUE(Do(R"([{"form":"Window1","control":"CheckBox1","action":"click"},
                     {"form":"Window1","control":"CheckBox1","action":"check","value":true},
                     {"form":"Window1","control":"RadioGroup1","action":"select","index":2},
                     {"form":"Window1","control":"ComboBox1","action":"select","index":1},
                     {"form":"Window1","control":"ComboBox1","action":"select","index":1},
                     {"form":"Window1","control":"CheckListBox1","action":"toggle","index":1},
                     {"form":"Window1","control":"StringGrid1","action":"click","col":2,"row":1},
                     {"form":"Window1","control":"Label1","action":"click"}])")
                  .Ok);
  EXPECT_TRUE(form.CheckBox1.Checked()) << "check true on a checked box clicks nothing";
  EXPECT_EQ(form.RadioGroup1.ItemIndex(), 2);
  EXPECT_EQ(form.ComboBox1.ItemIndex(), 1);
  EXPECT_TRUE(form.CheckListBox1.Checked(1));
  EXPECT_EQ(form.StringGrid1.Col(), 2);
  EXPECT_EQ(form.StringGrid1.Row(), 1);
  // Ten actions were sent and eight events are expected: the repeated position and the check on a
  // checked box give none.
  const std::vector<std::string> expected{
      "TrackBar1Change", "CheckBox1Click",          "RadioGroup1Click", "ComboBox1Change",
      "ComboBox1Change", "CheckListBox1ClickCheck", "StringGrid1Click", "Label1Click"};
  EXPECT_EQ(events, expected);
}

TEST_F(WebFixture, WrongActionsAreRefusedWithAClearMessageAndNothingApplied) {
  // An action and a part of the message it must produce. The part is searched for anywhere in the
  // error, so prefixes such as the action's number need not be repeated here.
  struct Row {
    const char* action;
    const char* says;
  } rows[] = {
      {R"({"form":"Window1","control":"TrackBar1","action":"position","value":600})",
       "TrackBar1: position 600 is outside 0..500"},
      {R"({"form":"Window1","control":"TrackBar1","action":"position","value":-1})",
       "position -1 is outside 0..500"},
      {R"({"form":"Window1","control":"TrackBar1","action":"position","value":"3"})",
       "\"value\" wants a whole number"},
      {R"({"form":"Window1","control":"TrackBar1","action":"position","value":1.5})",
       "wants a whole number"},
      {R"({"form":"Window1","control":"TrackBar1","action":"click"})",
       "TrackBar1 (TrackBar) has no action \"click\""},
      {R"({"form":"Window1","control":"RadioGroup1","action":"select","index":3})",
       "RadioGroup1: item 3 does not exist (items 0..2)"},
      {R"({"form":"Window1","control":"StringGrid1","action":"click","col":0,"row":0})",
       "not a cell that takes clicks"},
      {R"({"form":"Window1","control":"Edit1","action":"text","value":"5"})", "Edit1 is read-only"},
      {R"({"form":"Window1","control":"Disabled1","action":"position","value":1})",
       "Disabled1 takes no input now"},
      {R"({"form":"Window1","control":"Hidden1","action":"click"})", "Hidden1 is hidden"},
      {R"({"form":"Window1","control":"Nothing","action":"click"})",
       "Window1 has no control Nothing"},
      {R"({"form":"Window9","control":"TrackBar1","action":"click"})", "no window Window9 is open"},
      {R"({"form":"Window1","action":"mouseDown","x":1})", "\"y\" is missing"},
      {R"({"form":"Window1","action":"mouseMove","x":1,"y":2,"shift":["hyper"]})",
       "unknown shift state"},
      {R"(["not an object"])", "action 1: an action is an object"},
  };
  for (const Row& r : rows) {
    const ui::web::ActionsResult result = Do(r.action);
    EXPECT_FALSE(result.Ok) << r.action;
    EXPECT_NE(result.Error.find(r.says), std::string::npos) << r.action << " -> " << result.Error;
  }
  // One wrong action refuses the whole list.
  const auto result =
      Do(R"([{"form":"Window1","control":"TrackBar1","action":"position","value":10},
             {"form":"Window1","control":"TrackBar1","action":"position","value":900}])");
  EXPECT_FALSE(result.Ok);
  // rfind with start 0 matches only at the beginning, so this tests a prefix. Actions are numbered
  // from 1, so the second entry is "action 2".
  EXPECT_EQ(result.Error.rfind("action 2: ", 0), 0u) << result.Error;
  // The first action, position 10, was valid by itself. The position is still 0, so the list is
  // checked as a whole before anything is applied.
  EXPECT_EQ(form.TrackBar1.Position(), 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(WebFixture, FormsAsJsonHoldWhatThePageDraws) {
  form.TrackBar1.SetPosition(42);
  form.CheckListBox1.SetChecked(0, true);
  form.StringGrid1.SetCell(1, 0, "7");
  const json forms = ui::web::DescribeForms(app);
  // Kept in a local because f and the pointers from Find refer into it.
  ASSERT_EQ(forms["forms"].size(), 1u);
  const json& f = forms["forms"][0];
  EXPECT_EQ(f["name"], "Window1");
  EXPECT_EQ(f["width"], 300);
  EXPECT_FALSE(f["modal"].get<bool>());
  const json* bar = Find(f, "TrackBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ((*bar)["kind"], "TrackBar");
  EXPECT_EQ((*bar)["min"], 0);
  EXPECT_EQ((*bar)["max"], 500);
  EXPECT_EQ((*bar)["position"], 42);
  // The list has two items and only item 0 was checked.
  EXPECT_EQ((*Find(f, "CheckListBox1"))["checked"], json({true, false}));
  EXPECT_EQ((*Find(f, "RadioGroup1"))["items"], json({"Нет", "Уровень", "Спектр"}));
  // SetCell takes the column first, the JSON has the row first: cell (1, 0) appears as
  // cells[0][1].
  EXPECT_EQ((*Find(f, "StringGrid1"))["cells"][0][1], "7");
  EXPECT_EQ((*Find(f, "Label1"))["font"]["colour"], "#ff0000");
  EXPECT_EQ((*Find(f, "Label1"))["clickable"], true);
  EXPECT_EQ((*Find(f, "Disabled1"))["enabled"], true) << "its panel is the disabled one";
  EXPECT_EQ((*Find(f, "Panel1"))["enabled"], false);
}

TEST_F(WebFixture, ChangesAndPaintingAreReportedAfterTheTurn) {
  std::vector<ui::web::TurnReport> reports;
  backend.SetAfterTurn([&](const ui::web::TurnReport& r) { reports.push_back(r); });
  // Lets the changes made while building the window be reported first. Without this run and the
  // clear, they would be counted in the checks below.
  app.RunFor(5);
  reports.clear();
  app.RunFor(5);
  EXPECT_TRUE(reports.empty()) << "nothing changed, nothing reported";
  // Only a rise is required, not a step of one, so the test does not depend on how many changes a
  // turn counts.
  const uint64_t before = backend.Revision();
  app.Post([&] { form.TrackBar1.SetPosition(9); });
  app.RunFor(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_GT(reports[0].Revision, before);
  // Moving the track bar changes the form's description but draws nothing on a canvas, so the page
  // is told of a new revision without a repaint.
  EXPECT_FALSE(reports[0].Painted);
  // Drawing on the form's canvas is what sets Painted in the next report.
  app.Post([&] { form.Canvas().FillRect(ui::Rect{0, 0, 5, 5}); });
  app.RunFor(1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].Painted);
}

// A program that shows something without painting (a display tick with nothing new to draw)
// counts it, and the turn is reported as painted; an unchanged count reports nothing.
TEST_F(WebFixture, ATurnInWhichTheShownCountChangedIsReportedAsPainted) {
  std::vector<ui::web::TurnReport> reports;
  backend.SetAfterTurn([&](const ui::web::TurnReport& r) { reports.push_back(r); });
  uint64_t shown = 0;
  // The backend asks for the count through this function, so raising the variable is enough to be
  // noticed; no task is posted and no control is touched.
  backend.SetShownCount([&] { return shown; });
  app.RunFor(5);
  reports.clear();
  app.RunFor(5);
  EXPECT_TRUE(reports.empty());
  shown = 1;
  app.RunFor(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].Painted);
  // The count stays at 1, so this turn adds no report and the size remains 1.
  app.RunFor(1);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(WebFixture, WorkFromOtherThreadsRunsOnTheLoopThread) {
  const std::thread::id loopThread = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::thread::id where;
  std::thread poster([&] {
    // The tasks refer to locals of this test, which is sound only because the loop runs them
    // before the test returns.
    for (int i = 0; i < 100; ++i)
      backend.SharedInbox()->Post([&] {
        where = std::this_thread::get_id();
        ++ran;
      });
  });
  // Joining first means that all 100 tasks are queued before the loop turns, so the count of 0
  // below is not a matter of timing.
  poster.join();
  EXPECT_EQ(ran.load(), 0) << "nothing runs until the loop turns";
  app.RunFor(1);
  EXPECT_EQ(ran.load(), 100);
  // where holds the thread of the last task. It needs no lock, since tasks on the loop thread
  // write it and the same thread reads it.
  EXPECT_EQ(where, loopThread);
}

TEST_F(WebFixture, AModalDialogWaitsForThePageInRealTime) {
  // ShowModal returns only when the dialog has ended, so the handler notes the result and then
  // destroys the form. Anything but mrOk is noted as "gave up".
  form.Open.OnClick = [this](ui::Object&) {
    Dialog& d = app.CreateForm<Dialog>();
    events.push_back(d.ShowModal() == ui::mrOk ? "ok" : "gave up");
    app.DestroyForm(d);
  };
  // The page's click on OK arrives from the server's thread while the dialog's loop runs.
  std::thread page([this] {
    // Gives the main thread time to open the dialog. The checks in the posted task expect two
    // forms, so it must not run before the dialog exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The page's thread only posts. The forms are read and changed inside the task, on the thread
    // that runs the dialog's loop.
    backend.SharedInbox()->Post([this] {
      const json forms = ui::web::DescribeForms(app);
      EXPECT_EQ(forms["forms"].size(), 2u);
      EXPECT_TRUE(forms["forms"][1]["modal"].get<bool>());
      EXPECT_TRUE(forms["forms"][0]["disabled"].get<bool>());
      // The same action would be accepted with no dialog open: 1 is within 0..500. It is refused
      // here because Window1 is disabled while the dialog is modal.
      const auto refused =
          Do(R"({"form":"Window1","control":"TrackBar1","action":"position","value":1})");
      EXPECT_FALSE(refused.Ok) << "the main window waits for the dialog";
      // This click gives the dialog its result mrOk, which lets ShowModal return in the handler
      // above.
      EXPECT_TRUE(Do(R"({"form":"Dialog1","control":"Ok","action":"click"})").Ok);
    });
  });
  bool accepted = false;
  // Called directly because Do has no parameter for the callback. The call runs the click's
  // handler and so does not return until the dialog is closed.
  const auto result = ui::web::ApplyActions(
      app, json::parse(R"({"form":"Window1","control":"Open","action":"click"})"),
      [&] { accepted = true; });
  page.join();
  EXPECT_TRUE(result.Ok);
  EXPECT_TRUE(accepted);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "ok");
  // Only the main window is left, so the handler went on past ShowModal and destroyed the dialog.
  EXPECT_EQ(app.Forms().size(), 1u);
}

TEST_F(WebFixture, AModalDialogGivesUpWhenTheProgramStops) {
  std::atomic<bool> stop{false};
  // The backend gets the flag's address, so setting the variable later from another thread reaches
  // the waiting dialog.
  backend.SetStopFlag(&stop);
  form.Open.OnClick = [this](ui::Object&) {
    Dialog& d = app.CreateForm<Dialog>();
    events.push_back(d.ShowModal() == ui::mrOk ? "ok" : "gave up");
    app.DestroyForm(d);
  };
  std::thread stopper([&] {
    // Lets the dialog start waiting before the flag is set. No click is ever posted in this test,
    // so the flag is the only thing that can end it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  // The click itself was valid, so the action counts as done even though the dialog it opened was
  // given up.
  EXPECT_TRUE(Do(R"({"form":"Window1","control":"Open","action":"click"})").Ok);
  stopper.join();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "gave up");
}

TEST(WebInbox, RefusesWorkOnceClosedAndDropsWhatIsLeft) {
  auto inbox = std::make_shared<ui::web::Inbox>();
  // A counter for the task's lifetime: the captured copy makes the use count 2 while the task is
  // held, and it falls back to 1 when the task is destroyed.
  auto alive = std::make_shared<int>(1);
  EXPECT_TRUE(inbox->Post([alive] {}));
  inbox->Close();
  EXPECT_FALSE(inbox->Post([] {}));
  // The task accepted before Close is gone as well, so closing drops waiting work instead of
  // leaving it for a last turn.
  EXPECT_TRUE(inbox->TakeAll().empty());
  EXPECT_EQ(alive.use_count(), 1) << "the dropped task's captures are released";
}

}  // namespace
