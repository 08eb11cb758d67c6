// One run of the plug-in from Init to Quit, on the headless window layer with recording fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakes/memory_registry.h"
#include "fakes/recording_message_box.h"
#include "fakes/recording_port_access.h"
#include "fakes/recording_port_output.h"
#include "fakes/recording_shell.h"
#include "form1.h"
#include "plugin_instance.h"
#include "plugin_lifecycle.h"
#include "registry_settings.h"
#include "ui/application.h"
#include "ui/bitmap.h"

namespace kivrel {
namespace {

using platform::fake::MemoryRegistry;
using platform::fake::PortWrite;

constexpr std::string_view Key = "KivrelByTorvan";

// One journal across the fakes, so the order of Init's and Quit's steps shows.
struct Journal {
  // Entries are appended as calls arrive, and tests compare the whole list, so an extra or missing
  // step fails as well as a swapped one.
  std::vector<std::string> Lines;
};

// Notes each call and then passes it on to a recording fake, which decides the answers. Tests set
// the version and open result on `inner` before Init.
class JournalPortAccess : public platform::PortAccessSystem {
 public:
  explicit JournalPortAccess(Journal& j) : j_(j) {}
  uint32_t QueryVersion() override {
    j_.Lines.push_back("version");
    return inner.QueryVersion();
  }
  platform::Handle OpenDevice(const platform::DeviceOpenRequest& r) override {
    j_.Lines.push_back("open " + r.Path);
    return inner.OpenDevice(r);
  }
  void CloseDevice(platform::Handle h) override {
    j_.Lines.push_back("close");
    inner.CloseDevice(h);
  }
  platform::fake::RecordingPortAccess inner;

 private:
  Journal& j_;
};

class JournalPort : public platform::PortOutput {
 public:
  explicit JournalPort(Journal& j) : j_(j) {}
  void WriteByte(uint16_t address, uint8_t value) override {
    // `quiet` only keeps a write out of the journal; `writes` receives it either way.
    if (!quiet) j_.Lines.push_back("port " + std::to_string(address) + " " + std::to_string(value));
    writes.push_back({address, value});
  }
  std::vector<PortWrite> writes;
  bool quiet = true;  // the engine writes every millisecond; only Quit's write is journalled

 private:
  Journal& j_;
};

// Only OpenKey is journalled. KeyExists passes through unnoted, so a check for the key does not
// appear among the steps.
class JournalRegistry : public platform::Registry {
 public:
  explicit JournalRegistry(Journal& j) : j_(j) {}
  bool KeyExists(std::string_view path) override { return inner.KeyExists(path); }
  std::unique_ptr<platform::RegistryKey> OpenKey(std::string_view path, bool create) override {
    // Noted before the call is passed on, so an open that is refused still leaves a line.
    j_.Lines.push_back("registry open");
    return inner.OpenKey(path, create);
  }
  MemoryRegistry inner;

 private:
  Journal& j_;
};

// Owns everything one plug-in run needs. The order of members matters: the journal comes first
// because the fakes hold references to it, and the plug-in comes last so that it is destroyed
// before the services it was given.
struct Rig {
  Journal journal;
  JournalPortAccess access{journal};
  JournalPort port{journal};
  JournalRegistry registry{journal};
  platform::fake::RecordingMessageBox messages;
  platform::fake::RecordingShell shell;
  PluginServices services;
  PluginInstance plugin;

  // The services point at this object's own members, so a Rig must stay where it was built and not
  // be copied.
  Rig() {
    services.Messages = &messages;
    services.Registry = &registry;
    services.PortAccess = &access;
    services.Port = &port;
    services.Shell = &shell;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which then carries on with a
  // plug-in that did not start.
  void Init() { ASSERT_EQ(PluginInit(plugin, services), 0); }
  void Quit() { PluginQuit(plugin, services); }
  // Valid only between Init and Quit, because Quit sets Form1 back to null. RunFor has the same
  // limit through Run.
  TForm1& Form() { return *plugin.State.Form1; }
  EngineState& State() { return plugin.State; }
  void RunFor(uint32_t ms) { plugin.Run->App->RunFor(ms); }
  // A value that is absent and one stored with no bytes both come back as an empty vector.
  std::vector<uint8_t> StoredBytes(std::string_view name) {
    const platform::fake::StoredValue* v = registry.inner.Find(Key, name);
    return v != nullptr ? v->Bytes : std::vector<uint8_t>{};
  }
  // Anything that is not exactly four bytes reads as 0, so an expected 0 would not prove that the
  // value was stored.
  uint32_t StoredDword(std::string_view name) {
    std::vector<uint8_t> b = StoredBytes(name);
    uint32_t v = 0;
    if (b.size() == 4) std::memcpy(&v, b.data(), 4);
    return v;
  }
};

// Packs the numbers as consecutive 32-bit integers in the machine's own byte order, the form in
// which the binary settings are stored.
std::vector<uint8_t> Ints(const std::vector<int32_t>& values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

TEST(PluginLifecycle, InitAndQuitRunTheirStepsInOrder) {
  Rig rig;
  // The version and the driver's answer must be set before Init, which asks for both at once and
  // settles PortReady from them.
  rig.access.inner.VersionWord = 0x0A280105u;  // NT family
  rig.access.inner.OpenResult = 0x1234;        // the driver is there
  rig.Init();
  ASSERT_NE(rig.State().Form1, nullptr);
  EXPECT_TRUE(rig.Form().Visible());
  ASSERT_NE(rig.State().GraphBitmap, nullptr);
  EXPECT_EQ(rig.State().GraphBitmap->Width(), 578);
  EXPECT_EQ(rig.State().GraphBitmap->Height(), 252);
  EXPECT_EQ(rig.State().LampBitmap->Width(), 272);
  EXPECT_EQ(rig.State().LampBitmap->Height(), 26);
  // The bottom right pixel of the 272 x 26 bitmap, so the white fill must have reached the far
  // corner.
  EXPECT_EQ(rig.State().LampBitmap->Pixel(271, 25), 0xFFFFFFu);
  EXPECT_TRUE(rig.State().PortReady);
  EXPECT_EQ(rig.State().GiveIoHandle, platform::Handle{0x1234});
  EXPECT_EQ(rig.Form().Caption(), "vis_Kivrel v1.2 by TORVAN-DQS");
  EXPECT_TRUE(rig.Form().Timer2.Enabled());
  EXPECT_FALSE(rig.Form().Timer1.Enabled());
  // The port decision comes before the settings.
  const std::vector<std::string> init{"version", "open \\\\.\\giveio", "registry open",
                                      "registry open"};
  EXPECT_EQ(rig.journal.Lines, init);

  rig.RunFor(50);
  EXPECT_FALSE(rig.port.writes.empty()) << "the engine ticks write the port";

  // Init's lines are dropped and port writes are journalled from here on, so the list holds Quit's
  // steps alone.
  rig.journal.Lines.clear();
  rig.port.quiet = false;
  rig.State().EffectInversion = true;
  rig.Quit();
  // 888 is 0x378, and 255 is the byte that leaves all lamps dark on an inverted output. The write
  // comes after the driver handle is closed and before the settings are saved.
  const std::vector<std::string> quit{"close", "port 888 255", "registry open"};
  EXPECT_EQ(rig.journal.Lines, quit);
  EXPECT_EQ(rig.State().Form1, nullptr);
  EXPECT_EQ(rig.State().GraphBitmap, nullptr);
  EXPECT_EQ(rig.plugin.Run, nullptr);
}

TEST(PluginLifecycle, FirstRunCreatesTheSettingsAndLoadsThem) {
  Rig rig;
  rig.Init();
  EXPECT_EQ(rig.registry.inner.Values(Key).size(), 26u);
  const EngineState& s = rig.State();
  EXPECT_TRUE(s.EffectCMU);
  EXPECT_TRUE(s.EffectInversion);
  EXPECT_FALSE(s.EffectLevel);
  EXPECT_FALSE(s.EffectStreamy);
  // The stored mode goes through the same switch as a user's choice: the curve of 250 is saved and
  // a period of 300 starts at row 0.
  EXPECT_EQ(s.UseAuto, 1);
  EXPECT_EQ(s.PrevUseAuto, 1);
  EXPECT_EQ(s.AutoCountdown, 300);
  EXPECT_EQ(s.HistoryIndex, 0);
  EXPECT_EQ(s.SavedCurve[300], 250);
  EXPECT_EQ(s.Level, 14);
  // This slider runs against its setting: position = 20 - Level, so 14 gives 6. Sens is mirrored
  // too, as 100 - 10 = 90.
  EXPECT_EQ(rig.Form().TrackBar4.Position(), 6);
  EXPECT_EQ(s.Sens, 10);
  EXPECT_EQ(rig.Form().TrackBar2.Position(), 90);
  EXPECT_EQ(s.PortAddress, 0x378);
  // The fake's driver does not open unless a test sets a result, so this first run also covers the
  // failure caption and the absence of writes.
  EXPECT_FALSE(s.PortReady);
  EXPECT_EQ(rig.Form().Caption(),
            "vis_Kivrel v1.2 by TORVAN-DQS - [Не удалось подключиться к LPT-порту]");
  EXPECT_EQ(rig.Form().StringGrid1.Cell(2, 0), "0");
  EXPECT_EQ(rig.Form().StringGrid1.Cell(3, 0), "2");
  EXPECT_EQ(rig.Form().StringGrid2.Cell(0, 49), "50");
  EXPECT_EQ(rig.Form().Edit1.Caption(), "300");
  EXPECT_TRUE(rig.Form().CheckListBox1.Checked(1));
  EXPECT_EQ(rig.Form().ComboBox3.ItemIndex(), 0);
  EXPECT_EQ(rig.Form().Timer3.Interval(), 15u);
  rig.Quit();
  EXPECT_TRUE(rig.port.writes.empty()) << "no port access, no write, not even at Quit";
}

TEST(PluginLifecycle, StoredValuesPassThroughTheControls) {
  Rig rig;
  // The key exists before Init, so the values below are loaded as they are and settings not listed
  // stay absent.
  rig.registry.inner.AddKey(Key);
  auto& r = rig.registry.inner;
  r.SetDword(Key, "Duration", 600);  // above the slider: clamped to 500 by TrackBar1
  r.SetDword(Key, "Level", 0);       // TrackBar4 at 20 is clamped to 19: Level 1
  r.SetDword(Key, "UseAuto", 0);
  r.SetDword(Key, "Speed", 50);
  r.SetDword(Key, "EffectStreamy", 1);
  r.SetDword(Key, "RunningFires", 2);
  r.SetBinary(Key, "Interval", Ints({0, 0, 30, 0, 0, 1, 1, 40, 1, 1}));
  r.SetDword(Key, "Graphics", 0);
  r.SetDword(Key, "Timer", 50);
  r.SetDword(Key, "Data", 0x10278);  // the low 16 bits are the port
  rig.Init();
  const EngineState& s = rig.State();
  EXPECT_EQ(s.Duration, 500);
  EXPECT_EQ(rig.Form().Label1.Caption(), "500");
  // Loading Duration also fills the lamp timers, with the limited 500 and not the stored 600.
  for (int32_t t : s.LampTimers) EXPECT_EQ(t, 500);
  EXPECT_EQ(s.Level, 1);
  EXPECT_EQ(s.PortAddress, 0x278);
  EXPECT_EQ(s.Speed, 50);
  EXPECT_TRUE(rig.Form().Timer1.Enabled());
  // The interval is (50 - Speed + 1) x 20 ms, so the top speed of 50 gives 20.
  EXPECT_EQ(rig.Form().Timer1.Interval(), 20u);
  EXPECT_EQ(rig.Form().ComboBox3.ItemIndex(), 2);
  EXPECT_EQ(s.RunStep, 0) << "selecting the stored program from code does not move RunStep";
  EXPECT_FALSE(s.ShowGraphics);
  EXPECT_FALSE(rig.Form().Timer3.Enabled());
  EXPECT_EQ(rig.Form().Timer3.Interval(), 50u);
  // Graphics off: the graph area shows the window colour and the indicators are all off.
  const ui::Bitmap& client = rig.Form().ClientBitmap();
  const ui::Colour face = rig.plugin.Run->App->GetBackend().Colours().Resolve(ui::clBtnFace);
  // The two pixels are opposite corners of the graph area, which starts at (10, 10): 10 + 578 - 1
  // = 587 and 10 + 252 - 1 = 261.
  EXPECT_EQ(client.Pixel(10, 10), face);
  EXPECT_EQ(client.Pixel(587, 261), face);
  const ui::Bitmap& lamps = *rig.State().LampBitmap;
  EXPECT_EQ(lamps.Pixel(13, 12), 0x400040u);

  rig.Quit();
  // Quit stores what the controls and state hold, so the out-of-range Duration, Level and Data are
  // replaced by their limited values.
  EXPECT_EQ(rig.StoredDword("Duration"), 500u);
  EXPECT_EQ(rig.StoredDword("Level"), 1u);
  EXPECT_EQ(rig.StoredDword("Timer"), 50u) << "Timer is never written by the plug-in";
  EXPECT_EQ(rig.StoredDword("Data"), 0x278u);
}

// Whatever a stored value does to a slider (moves it, or leaves it where the window designed
// it), the value label beside it shows the position the slider holds.
TEST(PluginLifecycle, LevelPageLabelsShowWhatTheirSlidersHold) {
  struct Case {
    int32_t Sens, DownLimit;
  };
  // The first three cases are in range, the last two lie outside it at both ends.
  for (const Case c : {Case{100, 0}, Case{0, 100}, Case{37, 63}, Case{-5, 140}, Case{130, -2}}) {
    Rig rig;
    rig.registry.inner.AddKey(Key);
    rig.registry.inner.SetDword(Key, "Sens", static_cast<uint32_t>(c.Sens));
    rig.registry.inner.SetDword(Key, "DownLimit", static_cast<uint32_t>(c.DownLimit));
    rig.Init();
    const TForm1& form = rig.Form();
    const std::string trace = std::to_string(c.Sens) + "/" + std::to_string(c.DownLimit);
    // The label shows the slider position and not the stored number: Sens 37 puts the slider at
    // 63, and the label must read 63.
    EXPECT_EQ(form.Label7.Caption(), std::to_string(form.TrackBar2.Position())) << trace;
    EXPECT_EQ(form.Label8.Caption(), std::to_string(form.TrackBar3.Position())) << trace;
    rig.Quit();
  }
}

TEST(PluginLifecycle, QuitSavesTheUsersCurveWhileCalibrating) {
  Rig rig;
  rig.Init();                           // first run: mode 1, the user's curve is 250 everywhere
  rig.State().ThresholdCurve.fill(17);  // as a calibration would leave it
  rig.Quit();
  std::vector<uint8_t> config = rig.StoredBytes("Config");
  // 576 entries of 4 bytes each.
  ASSERT_EQ(config.size(), 2304u);
  int32_t first = 0;
  std::memcpy(&first, config.data(), 4);
  // 250 can only come from the saved copy, since the active curve holds 17 everywhere.
  EXPECT_EQ(first, 250);
}

TEST(PluginLifecycle, SecondRunInTheSameInstanceLoadsWhatTheFirstSaved) {
  Rig rig;
  rig.Init();
  // Moving the slider as a user would runs its change handler, which passes the value on to the
  // engine state that Quit saves.
  rig.Form().TrackBar1.UserSetPosition(123);
  rig.Form().TrackBar7.UserSetPosition(7);
  rig.Quit();
  // Init has to build the window and run state anew, as Quit released them; only the registry
  // carries values across.
  rig.Init();
  EXPECT_EQ(rig.State().Duration, 123);
  EXPECT_EQ(rig.Form().TrackBar1.Position(), 123);
  EXPECT_EQ(rig.State().Speed, 7);
  rig.Quit();
}

// Hand-edited extremes of the three numbers whose slider position is a formula: the sliders
// end up at their ends, the engine takes what the slider gives, and a second run loads and
// saves what the first saved (no overflow on the way, the same in every build).
TEST(PluginLifecycle, ExtremeSensLevelAndSpeedLoadAtTheSlidersEndsAndStayPut) {
  struct Case {
    uint32_t Sens, Level, Speed;
    int SensPosition, LevelPosition, SpeedPosition;
  } cases[] = {
      {0x80000000u, 0x80000000u, 0x80000000u, 100, 19, 1},
      {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0, 0, 50},
      {0xFFFFFFFFu, 0x80000001u, 0x7FFFFFFEu, 100, 19, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Sens) + " " + std::to_string(c.Level) + " " +
                 std::to_string(c.Speed));
    Rig rig;
    // This first run creates a full set of settings, so only the values overwritten below are
    // unusual.
    rig.Init();
    rig.Quit();
    auto& r = rig.registry.inner;
    r.SetDword(Key, "Sens", c.Sens);
    r.SetDword(Key, "Level", c.Level);
    r.SetDword(Key, "Speed", c.Speed);
    // Running fires are switched on so that the Timer1 interval checked below belongs to a timer
    // in use.
    r.SetDword(Key, "EffectStreamy", 1);
    rig.Init();
    TForm1& form = rig.Form();
    EXPECT_EQ(form.TrackBar2.Position(), c.SensPosition);
    EXPECT_EQ(form.TrackBar4.Position(), c.LevelPosition);
    EXPECT_EQ(form.TrackBar7.Position(), c.SpeedPosition);
    // Position 1 gives (50 - 1 + 1) x 20 = 1000 ms and position 50 gives 20 ms.
    EXPECT_EQ(form.Timer1.Interval(), uint32_t(50 - c.SpeedPosition + 1) * 20);
    rig.Quit();
    // These are the values after one round of limiting. Loading and saving them again must change
    // nothing, or the settings would drift from run to run.
    const uint32_t sens = rig.StoredDword("Sens"), level = rig.StoredDword("Level"),
                   speed = rig.StoredDword("Speed");
    rig.Init();
    rig.Quit();
    EXPECT_EQ(rig.StoredDword("Sens"), sens);
    EXPECT_EQ(rig.StoredDword("Level"), level);
    EXPECT_EQ(rig.StoredDword("Speed"), speed);
  }
}

TEST(PluginLifecycle, ConfigShowsTheWindowDuringARunAndTheMessageOtherwise) {
  Rig rig;
  // Before Init there is no window to show, so the request ends in a message box.
  PluginConfig(rig.plugin, rig.services);
  ASSERT_EQ(rig.messages.Shown().size(), 1u);
  EXPECT_EQ(rig.messages.Shown()[0].Text, "Перед конфигурацией плагина, его нужно запустить!");
  rig.Init();
  rig.Form().UserClose();
  EXPECT_FALSE(rig.Form().Visible()) << "the close button only hides the window";
  EXPECT_NE(rig.State().Form1, nullptr);
  PluginConfig(rig.plugin, rig.services);
  EXPECT_TRUE(rig.Form().Visible());
  // Still one message: a hidden window counts as running and is brought back without a prompt.
  EXPECT_EQ(rig.messages.Shown().size(), 1u);
  rig.Quit();
  PluginConfig(rig.plugin, rig.services);
  EXPECT_EQ(rig.messages.Shown().size(), 2u);
}

TEST(PluginLifecycle, KeyThatCannotBeOpenedLoadsAndSavesNothing) {
  Rig rig;
  rig.registry.inner.RefuseOpen = true;
  // Init must still report success here, as the helper checks; unreadable settings do not stop the
  // plug-in from starting.
  rig.Init();
  EXPECT_EQ(rig.State().Duration, 0);
  EXPECT_EQ(rig.State().UseAuto, 0);
  rig.Quit();
  EXPECT_TRUE(rig.registry.inner.Values(Key).empty());
}

// With the driver open, every port is reachable: an address below 0x100 would be one of the
// system board's devices, written every millisecond and with 0xFF at Quit. Such an address, and
// the 0 left when the settings cannot be read, count as port access that failed.
TEST(PluginLifecycle, AnAddressOnTheSystemBoardIsNeverWritten) {
  const std::string failure =
      "vis_Kivrel v1.2 by TORVAN-DQS - [Не удалось подключиться к LPT-порту]";
  struct Case {
    uint32_t Data;  // stored; 0xFFFFFFFF: the settings key cannot be opened
    // The table brackets the limit: 0xFF is the last address refused and 0x100 the first accepted.
    // 0x10020 is refused because only its low 16 bits, 0x20, count.
    bool Written;
  } cases[] = {{0x20, false}, {0x00, false}, {0xFF, false}, {0x10020, false}, {0xFFFFFFFF, false},
               {0x100, true}, {0x378, true}, {0x278, true}, {0x3BC, true},    {0xE800, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Data);
    Rig rig;
    rig.access.inner.OpenResult = 0x1234;  // the driver opens
    if (c.Data == 0xFFFFFFFF) {
      rig.registry.inner.RefuseOpen = true;
    } else {
      rig.registry.inner.AddKey(Key);
      rig.registry.inner.SetDword(Key, "Data", c.Data);
    }
    rig.Init();
    rig.RunFor(50);
    // Copied now because the window no longer exists after Quit.
    const std::string caption = rig.Form().Caption();
    rig.Quit();
    // Checked after Quit, so both the engine's writes and the final one are covered.
    EXPECT_EQ(rig.port.writes.empty(), !c.Written);
    EXPECT_EQ(caption == failure, !c.Written) << caption;
    // For the refused addresses this loop has nothing to visit; for the others it shows that no
    // write went to a different port.
    for (const PortWrite& w : rig.port.writes) EXPECT_EQ(w.Address, c.Data & 0xFFFF);
  }
}

}  // namespace
}  // namespace kivrel
