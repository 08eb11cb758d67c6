// What a handler paints on a form or a picture reaches the screen at once; the window system's
// own repaint shows only the form's colour. Read back from the real display.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui.h"
#include "ui/win32/backend.h"
#include "fakes/recording_message_box.h"
#include "wine_support.h"

namespace {

using ui::win32::WindowOf;

using RecordingBoxes = platform::fake::RecordingMessageBox;

class Painted : public ui::Form {
 public:
  explicit Painted(ui::Application& app) : ui::Form(app) {
    SetCaption("vis_Kivrel v1.2 — Проверка");
    SetBorderStyle(ui::bsSingle);
    SetClientSize(400, 300);
    SetLeft(40);
    SetTop(40);
    Lamps.SetBounds(300, 200, 60, 30);
    OnMouseDown = [this](ui::Object&, ui::MouseButton, ui::ShiftState, int x, int y) {
      // A handler painting straight onto the window, as the graph does.
      ui::Canvas& c = Canvas();
      c.Brush.Colour = ui::Rgb(0, 0, 160);
      c.FillRect(ui::Rect{x, y, x + 50, y + 30});
      c.Pen.Colour = ui::clRed;
      c.MoveTo(x, y + 40);
      c.LineTo(x + 50, y + 40);
    };
  }
  ui::Image Lamps{this};
};

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = &app.CreateForm<Painted>();
    form->Show();
    SetForegroundWindow(WindowOf(*form));
    wine_support::PumpMessages(300);
    POINT o{0, 0};
    ClientToScreen(WindowOf(*form), &o);
    origin = o;
  }
  std::uint32_t At(const wine_support::Screen& s, int x, int y) {
    return s.Pixel(origin.x + x, origin.y + y);
  }

  ui::win32::Win32Backend backend;
  RecordingBoxes boxes;
  ui::Application app{boxes, &backend};
  Painted* form = nullptr;
  POINT origin{};
};

TEST_F(PaintTest, WhatAHandlerPaintsIsOnTheScreenAtOnceWithItsEdgesLeftOut) {
  SendMessageW(WindowOf(*form), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
  SendMessageW(WindowOf(*form), WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
  const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t blue = ui::Rgb(0, 0, 160), red = ui::clRed;
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  const Probe probes[] = {
      {20, 30, blue}, {69, 59, blue}, {70, 45, face},
      {40, 60, face},                                  // right and bottom edges excluded
      {20, 70, red},  {69, 70, red},  {70, 70, face},  // the line's end point left out
      {10, 10, face},
  };
  // No message was pumped since: the window holds the pixels because the handler's drawing was
  // blitted at once, not by a later repaint.
  HDC dc = GetDC(WindowOf(*form));
  for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;
  ReleaseDC(WindowOf(*form), dc);
  // The display shows them once the window system has flushed it.
  wine_support::PumpMessages(100);
  auto screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  for (const Probe& p : probes) EXPECT_EQ(At(*screen, p.x, p.y), p.colour) << p.x << "," << p.y;
  // The model's own pixels agree with the screen.
  for (const Probe& p : probes)
    EXPECT_EQ(form->ClientBitmap().Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(PaintTest, TheSystemsRepaintShowsOnlyTheFormsColour) {
  SendMessageW(WindowOf(*form), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
  SendMessageW(WindowOf(*form), WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
  RedrawWindow(WindowOf(*form), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  wine_support::PumpMessages(100);
  auto screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(At(*screen, 30, 40), GetSysColor(COLOR_BTNFACE));
}

TEST_F(PaintTest, APictureShowsItsBitmapAndRepaintsIt) {
  ui::Canvas& c = form->Lamps.Canvas();
  c.Brush.Colour = ui::Colour(0x400040);
  c.FillRect(ui::Rect{0, 0, 60, 30});
  c.Pen.Colour = c.Brush.Colour = ui::clYellow;
  c.Ellipse(5, 5, 24, 24);
  HDC dc = GetDC(WindowOf(form->Lamps));
  EXPECT_EQ(GetPixel(dc, 14, 14), ui::clYellow);
  ReleaseDC(WindowOf(form->Lamps), dc);
  wine_support::PumpMessages(100);
  auto screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(At(*screen, 300 + 14, 200 + 14), ui::clYellow);
  EXPECT_EQ(At(*screen, 300 + 50, 200 + 5), ui::Colour(0x400040));
  // Unlike the form, the picture keeps its pixels through the system's repaint.
  RedrawWindow(WindowOf(*form), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  wine_support::PumpMessages(100);
  screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(At(*screen, 300 + 14, 200 + 14), ui::clYellow);
  EXPECT_EQ(At(*screen, 300 + 50, 200 + 5), ui::Colour(0x400040));
}

TEST_F(PaintTest, TheCaptionIsTheRussianTextAsWritten) {
  wchar_t text[64] = {};
  GetWindowTextW(WindowOf(*form), text, 64);
  EXPECT_STREQ(text, L"vis_Kivrel v1.2 — Проверка");
  form->SetCaption("Порт не найден");
  GetWindowTextW(WindowOf(*form), text, 64);
  EXPECT_STREQ(text, L"Порт не найден");
  EXPECT_FALSE(wine_support::SaveScreenshot("ui_paint").empty());
}

}  // namespace
