// The port address dialog and the About window, opened from the main window's flat buttons and
// scripted through tasks posted to the loop that their modal showing runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_state.h"
#include "fakes/recording_message_box.h"
#include "fakes/recording_port_output.h"
#include "fakes/recording_shell.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "ui/application.h"

namespace kivrel {
namespace {

// Runs the main window with a recording port and shell. Both must be declared before form, since
// their addresses go into its services.
struct Dialogs : ::testing::Test {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  EngineState state;
  platform::fake::RecordingPortOutput port;
  platform::fake::RecordingShell shell;
  TForm1& form = app.CreateForm<TForm1>(state, Form1Services{&port, &shell, {}});
  Dialogs() { form.Show(); }

  // Opens the port dialog and runs `script` inside its modal loop; the script must close it.
  template <class Script>
  void WithPortDialog(Script script) {
    bool ran = false;
    // The click below does not return until the dialog has closed, so the script has to be queued
    // first; the dialog's own loop then picks it up. The ASSERTs leave just this task, which keeps
    // the script from running on a null dialog.
    app.Post([&] {
      ran = true;
      ASSERT_NE(state.Form3, nullptr);
      ASSERT_TRUE(state.Form3->Visible());
      script(*state.Form3);
    });
    form.SpeedButton2.UserClick();
    // Without this check a dialog that never opened would pass, as its script would simply not
    // have run.
    EXPECT_TRUE(ran);
    // The pointer in the state is set only while the dialog is showing, and the one form left is
    // the main window.
    EXPECT_EQ(state.Form3, nullptr);
    EXPECT_EQ(app.Forms().size(), 1u);  // destroyed when it closed
  }
  template <class Script>
  void WithAboutWindow(Script script) {
    // Works as in WithPortDialog, with the other flat button and state.Form2.
    bool ran = false;
    app.Post([&] {
      ran = true;
      ASSERT_NE(state.Form2, nullptr);
      ASSERT_TRUE(state.Form2->Visible());
      script(*state.Form2);
    });
    form.SpeedButton1.UserClick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(state.Form2, nullptr);
    EXPECT_EQ(app.Forms().size(), 1u);
  }
};

// An address that is not one of the three choices, such as 0x300 or 0, opens the dialog with
// nothing selected (-1).
TEST_F(Dialogs, PortDialogOpensWithTheCurrentAddressSelected) {
  struct Case {
    uint16_t address;
    int item;
  } cases[] = {{0x378, 0}, {0x278, 1}, {0x3BC, 2}, {0x300, -1}, {0, -1}};
  for (const Case& c : cases) {
    state.PortAddress = c.address;
    WithPortDialog([&](TForm3& d) {
      EXPECT_EQ(d.RadioGroup1.ItemIndex(), c.item) << c.address;
      // Cancel ends the modal loop without touching the address the next case sets anyway.
      d.Button2.UserClick();
    });
  }
}

TEST_F(Dialogs, OkStoresTheChoiceAtOnceAndCancelKeepsTheOldAddress) {
  struct Case {
    uint16_t before;
    int pick;  // -1: none
    bool ok;
    uint16_t after;
  } cases[] = {
      {0x378, 2, true, 0x3BC}, {0x378, 2, false, 0x378}, {0x3BC, 1, true, 0x278},
      {0x278, 0, true, 0x378}, {0x300, -1, true, 0x300}, {0x300, 1, false, 0x300},
      {0x300, 0, true, 0x378},
  };
  for (const Case& c : cases) {
    state.PortAddress = c.before;
    WithPortDialog([&](TForm3& d) {
      // With no pick the group stays as it opened. For 0x300 that means OK is pressed with nothing
      // selected, and the old address must survive.
      if (c.pick >= 0) d.RadioGroup1.UserSelect(c.pick);
      (c.ok ? d.Button1 : d.Button2).UserClick();
      if (c.ok) {
        EXPECT_EQ(state.PortAddress, c.after);  // before the dialog is gone
      }
    });
    EXPECT_EQ(state.PortAddress, c.after) << c.before << " pick " << c.pick << " ok " << c.ok;
  }
}

// Item 2 stands for 0x3BC, so a close that stored the choice would show.
TEST_F(Dialogs, TheCloseButtonCancels) {
  state.PortAddress = 0x278;
  WithPortDialog([&](TForm3& d) {
    d.RadioGroup1.UserSelect(2);
    d.UserClose();
  });
  EXPECT_EQ(state.PortAddress, 0x278);
}

TEST_F(Dialogs, EnterPressesOkAndEscapeDoesNothing) {
  state.PortAddress = 0x378;
  WithPortDialog([&](TForm3& d) {
    d.RadioGroup1.UserSelect(1);
    // Neither button is marked as the Cancel button, so Escape finds nothing to press and the
    // dialog stays open.
    EXPECT_FALSE(d.UserPressEscape());
    EXPECT_TRUE(d.Visible());
    // The radio group does not answer Enter itself, so the key goes to the default button, OK,
    // which stores item 1 (0x278).
    EXPECT_TRUE(d.UserPressEnter(&d.RadioGroup1));
  });
  EXPECT_EQ(state.PortAddress, 0x278);
  WithPortDialog([&](TForm3& d) {
    d.RadioGroup1.UserSelect(2);
    d.UserPressEnter(&d.Button2);  // the focused button answers Enter
  });
  EXPECT_EQ(state.PortAddress, 0x278);
}

TEST_F(Dialogs, TheNextEngineTickWritesToTheNewPortAndTimersRunWhileTheDialogIsOpen) {
  state.PortReady = true;
  state.PortAddress = 0x378;
  WithPortDialog([&](TForm3& d) {
    EXPECT_TRUE(form.DisabledByModal());
    d.RadioGroup1.UserSelect(1);
    // Drops the writes made before this point, so that the count below covers only the time the
    // dialog is open.
    port.Clear();
    // The delayed click leaves the dialog open for 20 ms, and the engine timer must keep ticking
    // every millisecond in its loop.
    app.PostAfter(20, [&] { d.Button1.UserClick(); });
  });
  ASSERT_GE(port.Writes().size(), 19u);  // at 20 ms the closing task runs before that tick
  // The new item is already selected, but the port keeps the old address until OK stores the
  // choice.
  EXPECT_EQ(port.Writes().front().Address, 0x378);
  // The writes from the open dialog carry the old address and would fail the check of the new one.
  port.Clear();
  app.RunFor(5);
  ASSERT_GE(port.Writes().size(), 5u);
  for (const auto& w : port.Writes()) EXPECT_EQ(w.Address, 0x278);
  EXPECT_FALSE(form.DisabledByModal());
}

TEST_F(Dialogs, PortDialogLayout) {
  WithPortDialog([&](TForm3& d) {
    EXPECT_EQ(d.Caption(), "Настройки");
    EXPECT_EQ(d.BorderStyle(), ui::bsDialog);
    EXPECT_EQ(d.BorderWidth(), 5);
    EXPECT_EQ(d.ClientWidth(), 322);
    EXPECT_EQ(d.ClientHeight(), 200);
    // The dialog is centred by its client size on a 1024 x 768 screen, which gives 351 and 284.
    EXPECT_EQ(d.Left(), (1024 - 322) / 2);
    EXPECT_EQ(d.Top(), (768 - 200) / 2);
    EXPECT_EQ(d.Font().Height, 11);
    EXPECT_EQ(d.RadioGroup1.BoundsRect(), (ui::Rect{0, 0, 321, 81}));
    EXPECT_EQ(d.RadioGroup1.Caption(), "Адрес LPT-порта");
    EXPECT_EQ(d.RadioGroup1.Items(),
              (std::vector<std::string>{"0x378 (LPT1)", "0x278 (LPT2)", "0x3BC (LPT3)"}));
    EXPECT_EQ(d.RadioGroup1.Columns(), 1);
    EXPECT_EQ(d.Button2.Caption(), "Cancel");
    EXPECT_EQ(d.Button2.BoundsRect(), (ui::Rect{160, 168, 235, 193}));
    EXPECT_EQ(d.Button1.Caption(), "OK");
    EXPECT_EQ(d.Button1.BoundsRect(), (ui::Rect{240, 168, 315, 193}));
    // Default is what lets Enter press OK from the radio group.
    EXPECT_TRUE(d.Button1.Default());
    EXPECT_FALSE(d.Button1.Cancel());
    EXPECT_FALSE(d.Button2.Cancel());
    // Tab runs from OK to the radio group and then to Cancel, which is not the order on screen.
    EXPECT_LT(d.Button1.TabOrder(), d.RadioGroup1.TabOrder());
    EXPECT_LT(d.RadioGroup1.TabOrder(), d.Button2.TabOrder());
    // Every script has to end with something that closes the dialog, or the modal loop would go
    // on.
    d.Button2.UserClick();
  });
}

TEST_F(Dialogs, AboutLinksOpenThroughTheShellWithTheirPrefixes) {
  WithAboutWindow([&](TForm2& d) {
    // The captions hold the bare addresses; the click handlers put the prefix in front. The calls
    // are recorded in click order, so Label12 comes first.
    d.Label12.UserClick();
    d.Label10.UserClick();
    EXPECT_TRUE(d.Visible());  // the window stays open
    d.Button1.UserClick();
  });
  EXPECT_EQ(shell.Opened(),
            (std::vector<std::string>{"mailto:kivrel@example.org", "http://kivrel.example.org"}));
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Dialogs, AboutWindowLayout) {
  WithAboutWindow([&](TForm2& d) {
    EXPECT_EQ(d.Caption(), "О программе");
    EXPECT_EQ(d.BorderStyle(), ui::bsDialog);
    EXPECT_EQ(d.BorderWidth(), 5);
    EXPECT_EQ(d.ClientWidth(), 347);
    EXPECT_EQ(d.ClientHeight(), 251);
    EXPECT_NE(d.Icon(), 0);
    EXPECT_EQ(d.Left(), (1024 - 347) / 2);
    EXPECT_EQ(d.Font().Height, 11);
    // Bounds are relative to the parent, so the parent is checked along with them: Label1 sits on
    // the window itself and the other four on Panel2.
    struct Case {
      const ui::Label& label;
      const ui::Control* parent;
      ui::Rect bounds;
      const char* caption;
    } cases[] = {
        {d.Label1, &d, {0, 0, 345, 16}, "Plug-in WinAmp vis_Kivrel - ЦМУ через LPT-порт."},
        {d.Label7,
         &d.Panel2,
         {4, 32, 339, 64},
         "Если у Вас возникнут какие то вопросы по работе программы, направляейте их по адресу"},
        {d.Label12, &d.Panel2, {4, 64, 126, 80}, "kivrel@example.org"},
        {d.Label11, &d.Panel2, {4, 93, 115, 109}, "Сайт программы:"},
        {d.Label10, &d.Panel2, {120, 93, 225, 109}, "kivrel.example.org"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(c.label.Parent(), c.parent) << c.caption;
      EXPECT_EQ(c.label.BoundsRect(), c.bounds) << c.caption;
      EXPECT_EQ(c.label.Caption(), c.caption);
      EXPECT_EQ(c.label.Font().Height, 13) << c.caption;
    }
    EXPECT_TRUE(d.Label1.Font().Bold);
    EXPECT_EQ(d.Label1.Alignment(), ui::taCenter);
    EXPECT_TRUE(d.Label1.WordWrap());
    EXPECT_TRUE(d.Label7.WordWrap());
    for (const ui::Label* link : {&d.Label12, &d.Label10}) {
      EXPECT_EQ(link->Font().Colour, ui::clBlue);
      EXPECT_EQ(link->Cursor(), ui::crHandPoint);
    }
    EXPECT_EQ(d.Panel2.BoundsRect(), (ui::Rect{0, 25, 345, 217}));
    EXPECT_EQ(d.Panel2.BevelInner(), ui::bvRaised);
    EXPECT_EQ(d.Panel2.BevelOuter(), ui::bvLowered);
    EXPECT_EQ(d.Button1.Caption(), "Ok");
    EXPECT_EQ(d.Button1.BoundsRect(), (ui::Rect{271, 224, 346, 249}));
    d.UserClose();
  });
}

// The window is created directly with a null shell instead of through the main window. Clicking a
// link must then neither use the pointer nor show a message.
TEST(AboutWithoutShell, LinksOpenNothing) {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  TForm2& about = app.CreateForm<TForm2>(nullptr);
  about.Label12.UserClick();
  about.Label10.UserClick();
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Dialogs, EachShowingIsANewDialog) {
  // An unlisted address selects nothing, so a selection found in the second dialog could only have
  // been left over from the first.
  state.PortAddress = 0x300;
  WithPortDialog([&](TForm3& d) {
    d.RadioGroup1.UserSelect(1);
    d.Button2.UserClick();
  });
  WithPortDialog([&](TForm3& d) {
    EXPECT_EQ(d.RadioGroup1.ItemIndex(), -1);  // nothing carried over
    d.Button2.UserClick();
  });
}

}  // namespace
}  // namespace kivrel
