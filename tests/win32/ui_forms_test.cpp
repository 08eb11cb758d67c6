// Forms as real windows: frames and title bar buttons, exact client sizes, centring, fonts,
// cursors, the non-client hit test, closing, and modal showing with Enter and Esc.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/ui.h"
#include "ui/win32/backend.h"
#include "fakes/recording_message_box.h"
#include "wine_support.h"

namespace {

using ui::win32::WindowOf;

using RecordingBoxes = platform::fake::RecordingMessageBox;

// Adds nothing to ui::Form, so a test that uses it sees the form's defaults plus just what the
// test itself sets.
class Plain : public ui::Form {
 public:
  explicit Plain(ui::Application& app) : ui::Form(app) {}
};

// The application keeps to the backend and the message boxes handed to it, so both are declared
// before it: members are built in this order and destroyed in reverse, which lets the application
// go first.
class FormsTest : public ::testing::Test {
 protected:
  ui::win32::Win32Backend backend;
  RecordingBoxes boxes;
  ui::Application app{boxes, &backend};
};

// The fields up to the height are what a case sets on the form. The flags after them are the
// window style bits expected in return.
struct FrameCase {
  const char* name;
  ui::BorderStyle border;
  ui::BorderIcons icons;
  int borderWidth;
  int width, height;
  bool caption, sysMenu, minimize, maximize, sizeable, dialogFrame;
};

// The icons asked for and the buttons expected are separate on purpose. The about dialog asks for
// minimize and maximize as well as the system menu, yet expects neither button, because the dialog
// border rules them out; the sizeable form asks for the same three and gets them all.
TEST_F(FormsTest, BorderStylesGiveTheirFramesButtonsAndTheExactClientSize) {
  const FrameCase cases[] = {
      {"main window", ui::bsSingle, ui::biSystemMenu | ui::biMinimize, 0, 599, 501, true, true,
       true, false, false, false},
      {"port dialog", ui::bsDialog, ui::biSystemMenu, 5, 322, 200, true, true, false, false, false,
       true},
      {"about dialog", ui::bsDialog, ui::biSystemMenu | ui::biMinimize | ui::biMaximize, 5, 347,
       251, true, true, false, false, false, true},
      {"companion", ui::bsNone, 0, 0, 275, 116, false, false, false, false, false, false},
      {"sizeable", ui::bsSizeable, ui::biSystemMenu | ui::biMinimize | ui::biMaximize, 0, 300, 200,
       true, true, true, true, true, false},
  };
  for (const FrameCase& c : cases) {
    Plain& f = app.CreateForm<Plain>();
    f.SetBorderStyle(c.border);
    f.SetBorderIcons(c.icons);
    f.SetBorderWidth(c.borderWidth);
    f.SetClientSize(c.width, c.height);
    f.Show();
    HWND w = WindowOf(f);
    ASSERT_NE(w, nullptr) << c.name;
    RECT client;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height
    // themselves.
    GetClientRect(w, &client);
    // The inner border lies outside the client area; the model's size is what is left inside.
    EXPECT_EQ(client.right, c.width) << c.name;
    EXPECT_EQ(client.bottom, c.height) << c.name;
    RECT outer;
    GetWindowRect(w, &outer);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // Without a frame the whole window is the client area: the companion form must be 275 wide
    // outside as well as inside, with its client origin at the window's left edge. The other
    // borders add a frame whose thickness depends on the system, so their outer size is not
    // checked.
    if (c.border == ui::bsNone) {
      EXPECT_EQ(origin.x - outer.left, c.borderWidth) << c.name;
      EXPECT_EQ(outer.right - outer.left, c.width) << c.name;
    }
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE), ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask
    // keeps a window that has just one of them from counting as captioned.
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.caption) << c.name;
    EXPECT_EQ((style & WS_SYSMENU) != 0, c.sysMenu) << c.name;
    EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.minimize) << c.name;
    EXPECT_EQ((style & WS_MAXIMIZEBOX) != 0, c.maximize) << c.name;
    EXPECT_EQ((style & WS_THICKFRAME) != 0, c.sizeable) << c.name;
    EXPECT_EQ((ex & WS_EX_DLGMODALFRAME) != 0, c.dialogFrame) << c.name;
    app.DestroyForm(f);
    // The handle was taken while the form lived, so the check needs nothing from the destroyed
    // form.
    EXPECT_FALSE(IsWindow(w)) << c.name;
  }
}

// Centring has to count the frame and title bar, so the test measures the outer rectangle and not
// the client size it sets.
TEST_F(FormsTest, CentredFormsCentreTheirWholeWindow) {
  struct Case {
    ui::FormPosition position;
    RECT area;
  };
  // The work area is the screen less the taskbar and docked bars, so the two positions can give
  // different places.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const Case cases[] = {{ui::poScreenCenter,
                         RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}},
                        {ui::poDesktopCenter, work}};
  for (const Case& c : cases) {
    Plain& f = app.CreateForm<Plain>();
    f.SetBorderStyle(ui::bsDialog);
    f.SetBorderWidth(5);
    f.SetClientSize(322, 200);
    f.SetPosition(c.position);
    f.Show();
    RECT r;
    GetWindowRect(WindowOf(f), &r);
    // The left margin is compared with the right one. An odd remainder cannot be halved: a 333
    // pixel window on a 1024 pixel screen leaves 691, so margins of 345 and 346 are as good as it
    // gets, and a difference of 1 is accepted.
    EXPECT_LE(std::abs((r.left - c.area.left) - (c.area.right - r.right)), 1);
    EXPECT_LE(std::abs((r.top - c.area.top) - (c.area.bottom - r.bottom)), 1);
    // The model knows where the window went.
    EXPECT_EQ(f.Left(), r.left);
    // Left and Top are read back after Show, because the position was worked out by the form and
    // not set by the test.
    EXPECT_EQ(f.Top(), r.top);
    app.DestroyForm(f);
  }
}

// Normal and Push set no font and so show the default one; the other three each change the height,
// and then the weight or the face. The controls are members with initialisers, so they exist
// before the constructor body sets them up.
class Fonts : public ui::Form {
 public:
  explicit Fonts(ui::Application& app) : ui::Form(app) {
    SetClientSize(300, 200);
    Normal.SetBounds(0, 0, 100, 20);
    Normal.SetCaption("Обычный");
    Big.SetBounds(0, 30, 100, 20);
    Big.SetFontHeight(13);
    Bold.SetBounds(0, 60, 100, 20);
    Bold.SetFontHeight(13);
    Bold.SetFontBold(true);
    Skin.SetBounds(0, 90, 100, 20);
    Skin.SetFontName("Arial");
    Skin.SetFontHeight(9);
    Push.SetBounds(150, 0, 75, 25);
  }
  ui::Label Normal{this};
  ui::Label Big{this};
  ui::Label Bold{this};
  ui::SkinLabel Skin{this};
  ui::Button Push{this};
};

TEST_F(FormsTest, ControlsGetTheFontsTheModelAsksFor) {
  Fonts& f = app.CreateForm<Fonts>();
  f.Show();
  struct Case {
    ui::Control* control;
    const wchar_t* face;
    LONG height;
    LONG weight;
  };
  // A negative LOGFONT height asks for the character height, a positive one for the cell height
  // with its leading. The model's 13 must therefore arrive as -13, and the default shows up as
  // -11.
  const Case cases[] = {{&f.Normal, L"MS Sans Serif", -11, FW_NORMAL},
                        {&f.Big, L"MS Sans Serif", -13, FW_NORMAL},
                        {&f.Bold, L"MS Sans Serif", -13, FW_BOLD},
                        {&f.Skin, L"Arial", -9, FW_NORMAL},
                        {&f.Push, L"MS Sans Serif", -11, FW_NORMAL}};
  for (const Case& c : cases) {
    // A control that was given no font answers WM_GETFONT with null, which is why the handle is
    // checked before it is read. The font still belongs to the control's side and is not deleted
    // here.
    auto font = reinterpret_cast<HFONT>(SendMessageW(WindowOf(*c.control), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(font, sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, c.face);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfWeight, c.weight);
  }
}

class Cursors : public ui::Form {
 public:
  explicit Cursors(ui::Application& app) : ui::Form(app) {
    SetClientSize(300, 200);
    Link.SetBounds(10, 10, 100, 16);
    Link.SetCaption("mail");
    Link.SetCursor(ui::crHandPoint);
    // The handler is empty because this test looks at the cursor and does not click.
    Link.OnClick = [](ui::Object&) {};
  }
  ui::Label Link{this};
};

TEST_F(FormsTest, CursorsFollowTheModel) {
  Cursors& f = app.CreateForm<Cursors>();
  f.Show();
  wine_support::PumpMessages(100);
  HWND form = WindowOf(f), link = WindowOf(f.Link);
  // Asks a window for its cursor without moving the pointer. The cursor is cleared first, so what
  // GetCursor returns was set in answer to this message and is not left over from an earlier call.
  auto cursorOver = [](HWND w) {
    SetCursor(nullptr);
    SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  // The system's own cursors are shared, and loading one again gives the same handle, so comparing
  // handles is enough.
  EXPECT_EQ(cursorOver(link), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(cursorOver(form), LoadCursorW(nullptr, IDC_ARROW));
  f.SetCursor(ui::crVSplit);
  // The split cursor is not tied to a particular handle; it has to exist and differ from the
  // arrow.
  HCURSOR split = cursorOver(form);
  EXPECT_NE(split, nullptr);
  EXPECT_NE(split, LoadCursorW(nullptr, IDC_ARROW));
  f.SetCursor(ui::crDefault);
  EXPECT_EQ(cursorOver(form), LoadCursorW(nullptr, IDC_ARROW));
}

// A frameless form with a slider inside a panel. Bounds count from the parent, so the slider's 5,2
// in the panel at 1,13 is 6,15 on the form.
class Skinned : public ui::Form {
 public:
  explicit Skinned(ui::Application& app) : ui::Form(app) {
    SetBorderStyle(ui::bsNone);
    SetBorderIcons(0);
    SetSkinned(true);
    SetColour(ui::clSkyBlue);
    SetClientSize(275, 116);
    SetLeft(100);
    SetTop(100);
    Caption.SetBounds(124, 1, 37, 12);
    Caption.SetCaption("Уровень");
    Panel.SetBounds(1, 13, 169, 62);
    Slider.SetBounds(5, 2, 10, 58);
    // The hook gets the answer already worked out and changes it just where that answer is the
    // client area. Any other result passes through as it was.
    OnHitTest = [](ui::Object&, int, int, ui::HitTest& result) {
      if (result == ui::HitTest::Client) result = ui::HitTest::Caption;
    };
  }
  ui::SkinLabel Caption{this};
  ui::SkinPanel Panel{this};
  ui::SkinSlider Slider{&Panel};
};

TEST_F(FormsTest, TheHitTestHookTurnsTheBodyIntoACaptionAndLabelsPassThrough) {
  Skinned& f = app.CreateForm<Skinned>();
  f.Show();
  wine_support::PumpMessages(100);
  // WM_NCHITTEST carries screen coordinates, so the client point is converted before it is packed.
  auto hit = [](HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  };
  HWND form = WindowOf(f);
  // The point 200,100 is bare form: the panel ends at 170,75 and the label at 161,13.
  EXPECT_EQ(hit(form, 200, 100), HTCAPTION);
  // The label has no window of its own as far as the mouse goes: its press is the form's.
  EXPECT_EQ(hit(WindowOf(f.Caption), 3, 3), HTTRANSPARENT);
  // The flag skips windows with the WS_EX_TRANSPARENT style. Finding the label in spite of it
  // shows that the mouse passes through because of the hit test answer and not because of a window
  // style.
  EXPECT_EQ(ChildWindowFromPointEx(form, POINT{130, 5}, CWP_SKIPTRANSPARENT), WindowOf(f.Caption));
  // Sliders and panels are windows and keep their input.
  EXPECT_EQ(hit(WindowOf(f.Slider), 3, 3), HTCLIENT);
  EXPECT_EQ(hit(WindowOf(f.Panel), 60, 3), HTCLIENT);
}

// Ok is the default button and carries a modal result, so pressing it ends the dialog. Other has
// neither, so a press is recorded and the dialog stays open. The record in clicks tells the tests
// which button a key reached.
class Dialog : public ui::Form {
 public:
  explicit Dialog(ui::Application& app) : ui::Form(app) {
    SetBorderStyle(ui::bsDialog);
    SetBorderIcons(ui::biSystemMenu);
    SetCaption("Настройки");
    SetClientSize(322, 200);
    SetPosition(ui::poScreenCenter);
    Ok.SetBounds(100, 160, 75, 25);
    Ok.SetCaption("OK");
    Ok.SetDefault(true);
    Ok.SetModalResult(ui::mrOk);
    Ok.OnClick = [this](ui::Object&) { clicks.push_back("ok"); };
    Other.SetBounds(200, 160, 75, 25);
    Other.SetCaption("Другая");
    Other.OnClick = [this](ui::Object&) { clicks.push_back("other"); };
    Edit.SetBounds(10, 10, 100, 21);
    Port.SetBounds(0, 40, 321, 81);
    Port.SetCaption("Адрес LPT-порта");
    Port.SetItems({"0x378", "0x278", "0x3BC"});
    Box.SetBounds(120, 10, 100, 20);
    Box.SetCaption("Флажок");
  }
  std::vector<std::string> clicks;
  ui::Button Ok{this};
  ui::Button Other{this};
  ui::Edit Edit{this};
  ui::RadioGroup Port{this};
  ui::CheckBox Box{this};
};

// The timer counts on the owner, whose messages must still be served while the dialog's modal loop
// runs.
class Owner : public ui::Form {
 public:
  explicit Owner(ui::Application& app) : ui::Form(app), Ticker(this) {
    SetClientSize(200, 100);
    Ticker.SetInterval(20);
    Ticker.OnTimer = [this](ui::Object&) { ++ticks; };
  }
  int ticks = 0;
  ui::Timer Ticker;
};

// The owner is made the main form and shown before the dialog is created, but the dialog stays
// unshown until a test runs it modally.
class ModalTest : public FormsTest {
 protected:
  void SetUp() override {
    owner = &app.CreateForm<Owner>();
    app.SetMainForm(owner);
    owner->Show();
    dialog = &app.CreateForm<Dialog>();
  }
  // What the user does once the dialog is up, run from inside its modal loop.
  ui::ModalResult RunModal(std::function<void(HWND dialog)> user) {
    // ShowModal does not return until the dialog ends, so the user's part is queued beforehand and
    // runs from the loop. It has to end the dialog, or the test would wait for good. The state is
    // recorded before the user acts, since closing would change it.
    app.PostAfter(150, [this, user] {
      HWND w = WindowOf(*dialog);
      ownerEnabledDuring = IsWindowEnabled(WindowOf(*owner)) != 0;
      dialogVisibleDuring = IsWindowVisible(w) != 0;
      ownerOfDialog = GetWindow(w, GW_OWNER);
      user(w);
    });
    return dialog->ShowModal();
  }
  Owner* owner = nullptr;
  Dialog* dialog = nullptr;
  // The starting values are the opposite of what the tests expect, so a callback that did not run
  // cannot pass for a good result.
  bool ownerEnabledDuring = true;
  bool dialogVisibleDuring = false;
  HWND ownerOfDialog = nullptr;
};

TEST_F(ModalTest, EnterPressesTheDefaultButtonWhileTheOwnerIsDisabledAndTimersRun) {
  const ui::ModalResult result = RunModal([&](HWND) {
    SetFocus(WindowOf(dialog->Edit));
    // The key is sent straight to the edit's window and skips the message queue, so it must be
    // handled when the window receives it and not by a filter in the loop.
    SendMessageW(WindowOf(dialog->Edit), WM_KEYDOWN, VK_RETURN, 1);
  });
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(dialog->clicks, std::vector<std::string>{"ok"});
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(dialogVisibleDuring);
  EXPECT_EQ(ownerOfDialog, WindowOf(*owner));
  // The owner's timer went on while the dialog was open.
  EXPECT_GT(owner->ticks, 2);
  // The dialog is hidden and not destroyed, so it can be shown modally again.
  EXPECT_TRUE(IsWindowEnabled(WindowOf(*owner)));
  EXPECT_FALSE(IsWindowVisible(WindowOf(*dialog)));
}

TEST_F(ModalTest, EnterFromAnyNonButtonControlPressesTheDefaultButton) {
  struct Case {
    const char* name;
    std::function<HWND()> target;
  };
  // The targets are functions, so each window is looked up inside the modal loop when the key is
  // about to be sent.
  const Case cases[] = {
      {"radio item",
       [&] { return FindWindowExW(WindowOf(dialog->Port), nullptr, L"Button", L"0x278"); }},
      {"check box", [&] { return WindowOf(dialog->Box); }},
      {"the form itself", [&] { return WindowOf(*dialog); }},
  };
  for (const Case& c : cases) {
    // One dialog serves all the cases, so the clicks of the case before are cleared first.
    dialog->clicks.clear();
    HWND target = nullptr;
    const ui::ModalResult result = RunModal([&](HWND) {
      target = c.target();
      SetFocus(target);
      SendMessageW(target, WM_KEYDOWN, VK_RETURN, 1);
    });
    EXPECT_NE(target, nullptr) << c.name;
    EXPECT_EQ(result, ui::mrOk) << c.name;
    EXPECT_EQ(dialog->clicks, std::vector<std::string>{"ok"}) << c.name;
  }
}

TEST_F(ModalTest, ArrowKeysMoveTheSelectionRoundARadioGroup) {
  std::vector<int> clicks;
  // The starting item is chosen before the handler is attached, because a selection made from code
  // also fires the click and would add a line of its own.
  dialog->Port.SetItemIndex(0);
  dialog->Port.OnClick = [&](ui::Object&) { clicks.push_back(dialog->Port.ItemIndex()); };
  struct Step {
    WPARAM Key;
    int Selected;
  };
  // Down and right go forward, up and left go back, and both ends wrap: down from item 2 gives 0,
  // then up from 0 gives 2.
  const Step steps[] = {{VK_DOWN, 1}, {VK_RIGHT, 2}, {VK_DOWN, 0}, {VK_UP, 2}, {VK_LEFT, 1}};
  std::vector<int> focused, checked;
  RunModal([&](HWND w) {
    HWND port = WindowOf(dialog->Port);
    SetFocus(FindWindowExW(port, nullptr, L"Button", L"0x378"));
    for (const Step& s : steps) {
      // The key goes to whatever has the focus now, since the step before moved it to another
      // item.
      SendMessageW(GetFocus(), WM_KEYDOWN, s.Key, 1);
      HWND item = FindWindowExW(port, nullptr, L"Button", nullptr);
      // Walks the group's buttons by passing the last one found as the place to go on from. Each
      // checked button adds an entry, so a second one left checked would make the list longer than
      // expected and fail the test.
      for (int i = 0; item != nullptr; ++i, item = FindWindowExW(port, item, L"Button", nullptr)) {
        if (GetFocus() == item) focused.push_back(i);
        if (SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED) checked.push_back(i);
      }
    }
    // No button was pressed, so the dialog needs a close to end. It is posted and handled once
    // this callback has returned to the loop.
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  const std::vector<int> expected{1, 2, 0, 2, 1};
  EXPECT_EQ(clicks, expected) << "each move is a selection, with its click";
  EXPECT_EQ(focused, expected) << "the focus moves with the selection";
  EXPECT_EQ(checked, expected) << "exactly the selected item is checked";
}

// The lone "other" shows that a focused button takes Enter ahead of the default one. It has no
// modal result, so the posted close is what ends the dialog, as a cancel.
TEST_F(ModalTest, EnterOnAFocusedButtonPressesThatButton) {
  const ui::ModalResult result = RunModal([&](HWND w) {
    SetFocus(WindowOf(dialog->Other));
    SendMessageW(WindowOf(dialog->Other), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(dialog->clicks, std::vector<std::string>{"other"});
  EXPECT_EQ(result, ui::mrCancel);
}

TEST_F(ModalTest, EscDoesNothingWithoutACancelButtonAndTheCloseButtonCancels) {
  // Neither button is marked as cancel here. SC_CLOSE is the command that the title bar's close
  // button sends.
  const ui::ModalResult result = RunModal([&](HWND w) {
    SendMessageW(WindowOf(dialog->Edit), WM_KEYDOWN, VK_ESCAPE, 1);
    // Still open: the close button ends it.
    if (IsWindowVisible(w)) SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_TRUE(dialog->clicks.empty());
  EXPECT_TRUE(dialogVisibleDuring);
}

TEST_F(ModalTest, EscPressesACancelButton) {
  // Cancel ties Esc to the button, and the modal result makes its press end the dialog; the click
  // is still reported.
  dialog->Other.SetCancel(true);
  dialog->Other.SetModalResult(ui::mrCancel);
  const ui::ModalResult result =
      RunModal([&](HWND) { SendMessageW(WindowOf(dialog->Edit), WM_KEYDOWN, VK_ESCAPE, 1); });
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(dialog->clicks, std::vector<std::string>{"other"});
}

TEST_F(ModalTest, ClosingTheMainFormEndsRun) {
  // Posted from inside the loop, because Run does not return until the application ends.
  app.PostAfter(100, [&] { PostMessageW(WindowOf(*owner), WM_CLOSE, 0, 0); });
  app.Run();
  EXPECT_TRUE(app.Terminated());
}

TEST_F(FormsTest, CloseActionsHideKeepOrDestroy) {
  struct Case {
    ui::CloseAction action;
    bool visibleAfter;
    bool windowAfter;
  };
  const Case cases[] = {
      {ui::caHide, false, true}, {ui::caNone, true, true}, {ui::caFree, false, false}};
  for (const Case& c : cases) {
    Plain& f = app.CreateForm<Plain>();
    // The handler receives the action by reference, and what it leaves there decides what the
    // close does.
    f.OnClose = [&](ui::Object&, ui::CloseAction& a) { a = c.action; };
    f.Show();
    HWND w = WindowOf(f);
    SendMessageW(w, WM_CLOSE, 0, 0);
    // Lets work that the close may have queued finish before the window is looked at.
    wine_support::PumpMessages(50);
    EXPECT_EQ(IsWindow(w) != 0, c.windowAfter);
    EXPECT_EQ(IsWindow(w) && IsWindowVisible(w), c.visibleAfter);
    // With caFree the close has already destroyed the form, so destroying it here would be a
    // second time.
    if (c.windowAfter) app.DestroyForm(f);
  }
}

}  // namespace

namespace {

TEST_F(FormsTest, BringToFrontRestoresRaisesAndActivatesAMinimisedForm) {
  // The form to be raised is shown first, so the other one starts above it.
  Plain& back = app.CreateForm<Plain>();
  Plain& front = app.CreateForm<Plain>();
  back.Show();
  front.Show();
  wine_support::PumpMessages(100);
  ShowWindow(WindowOf(back), SW_MINIMIZE);
  wine_support::PumpMessages(100);
  ASSERT_TRUE(IsIconic(WindowOf(back)));
  back.BringToFront();
  wine_support::PumpMessages(100);
  EXPECT_FALSE(IsIconic(WindowOf(back)));
  EXPECT_EQ(GetActiveWindow(), WindowOf(back));
  // Above the other form in the window order.
  bool backFirst = false;
  // Walks the top-level windows from the top down. Whichever of the two forms is met first is the
  // upper one, and other programs' windows in between do not matter.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == WindowOf(back)) {
      backFirst = true;
      break;
    }
    if (w == WindowOf(front)) break;
  }
  EXPECT_TRUE(backFirst);
}

}  // namespace
