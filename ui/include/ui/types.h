#pragma once
// Small value types shared by the whole window layer: colours, geometry, cursors, alignment,
// mouse buttons and shift states, and the style enumerations of forms and controls.
//
// Enumerations are scoped; the short names the forms read naturally (ui::alBottom,
// ui::bsDialog, ui::ssLeft, ...) are constants of those enumerations.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace ui {

// The platform's colour word 0x00BBGGRR. Words with 0x80 in the top byte name a system colour
// (0x80000000 | index, the index of the platform's system colour table), resolved at draw time.
using Colour = std::uint32_t;

constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Colour(r) | (Colour(g) << 8) | (Colour(b) << 16);
}
constexpr std::uint8_t RedOf(Colour c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GreenOf(Colour c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(Colour c) { return std::uint8_t((c >> 16) & 0xFF); }
constexpr bool IsSystemColour(Colour c) { return (c & 0xFF000000u) == 0x80000000u; }
constexpr int SystemColourIndex(Colour c) { return int(c & 0xFF); }

inline constexpr Colour clBlack = 0x000000;
inline constexpr Colour clMaroon = 0x000080;
inline constexpr Colour clGreen = 0x008000;
inline constexpr Colour clOlive = 0x008080;
inline constexpr Colour clNavy = 0x800000;
inline constexpr Colour clPurple = 0x800080;
inline constexpr Colour clTeal = 0x808000;
inline constexpr Colour clGray = 0x808080;
inline constexpr Colour clSilver = 0xC0C0C0;
inline constexpr Colour clRed = 0x0000FF;
inline constexpr Colour clLime = 0x00FF00;
inline constexpr Colour clYellow = 0x00FFFF;
inline constexpr Colour clBlue = 0xFF0000;
inline constexpr Colour clFuchsia = 0xFF00FF;
inline constexpr Colour clAqua = 0xFFFF00;
inline constexpr Colour clWhite = 0xFFFFFF;
inline constexpr Colour clSkyBlue = 0xF0CAA6;  // RGB(166, 202, 240)
// "No colour": what Canvas::Pixel answers outside the bitmap.
inline constexpr Colour clNone = 0xFFFFFFFFu;

// System colours (indexes of the platform's table).
inline constexpr Colour clScrollBar = 0x80000000u;
inline constexpr Colour clBackground = 0x80000001u;
inline constexpr Colour clWindow = 0x80000005u;
inline constexpr Colour clWindowFrame = 0x80000006u;
inline constexpr Colour clWindowText = 0x80000008u;
inline constexpr Colour clBtnFace = 0x8000000Fu;
inline constexpr Colour clBtnShadow = 0x80000010u;
inline constexpr Colour clGrayText = 0x80000011u;
inline constexpr Colour clBtnText = 0x80000012u;
inline constexpr Colour clBtnHighlight = 0x80000014u;
inline constexpr Colour clHotLight = 0x8000001Au;

// The system colour table used to resolve system colour words into RGB words. The headless
// table holds the classic Windows scheme; a native backend supplies the real one.
struct SystemColours {
  static constexpr int Count = 31;
  Colour Entries[Count];
  Colour Resolve(Colour c) const {
    if (!IsSystemColour(c)) return c & 0x00FFFFFFu;
    int i = SystemColourIndex(c);
    return i < Count ? Entries[i] : clBlack;
  }
};
const SystemColours& ClassicSystemColours();

struct Point {
  int X = 0;
  int Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Covers columns Left..Right-1 and rows Top..Bottom-1.
struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
// The common part of two rectangles (empty when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty one does not count.
Rect Union(const Rect& a, const Rect& b);

// Cursor identifiers as the form library numbers them (negative: stock cursors).
using Cursor = int;
inline constexpr Cursor crDefault = 0;
inline constexpr Cursor crNone = -1;
inline constexpr Cursor crArrow = -2;
inline constexpr Cursor crCross = -3;
inline constexpr Cursor crIBeam = -4;
inline constexpr Cursor crSizeNESW = -6;
inline constexpr Cursor crSizeNS = -7;
inline constexpr Cursor crSizeNWSE = -8;
inline constexpr Cursor crSizeWE = -9;
inline constexpr Cursor crUpArrow = -10;
inline constexpr Cursor crHourGlass = -11;
inline constexpr Cursor crDrag = -12;
inline constexpr Cursor crNoDrop = -13;
inline constexpr Cursor crHSplit = -14;
inline constexpr Cursor crVSplit = -15;
inline constexpr Cursor crMultiDrag = -16;
inline constexpr Cursor crNo = -18;
inline constexpr Cursor crAppStart = -19;
inline constexpr Cursor crHelp = -20;
inline constexpr Cursor crHandPoint = -21;
inline constexpr Cursor crSizeAll = -22;

enum class Align { None, Top, Bottom, Left, Right, Client };
inline constexpr Align alNone = Align::None;
inline constexpr Align alTop = Align::Top;
inline constexpr Align alBottom = Align::Bottom;
inline constexpr Align alLeft = Align::Left;
inline constexpr Align alRight = Align::Right;
inline constexpr Align alClient = Align::Client;

enum class Alignment { LeftJustify, RightJustify, Center };
inline constexpr Alignment taLeftJustify = Alignment::LeftJustify;
inline constexpr Alignment taRightJustify = Alignment::RightJustify;
inline constexpr Alignment taCenter = Alignment::Center;

// Border of a form (all values) or of a control (None and Single only).
enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
inline constexpr BorderStyle bsNone = BorderStyle::None;
inline constexpr BorderStyle bsSingle = BorderStyle::Single;
inline constexpr BorderStyle bsSizeable = BorderStyle::Sizeable;
inline constexpr BorderStyle bsDialog = BorderStyle::Dialog;
inline constexpr BorderStyle bsToolWindow = BorderStyle::ToolWindow;
inline constexpr BorderStyle bsSizeToolWin = BorderStyle::SizeToolWin;

// Title bar buttons of a form, a bit set.
using BorderIcons = unsigned;
inline constexpr BorderIcons biSystemMenu = 1;
inline constexpr BorderIcons biMinimize = 2;
inline constexpr BorderIcons biMaximize = 4;
inline constexpr BorderIcons biHelp = 8;

// Where a form appears when it is first shown.
enum class FormPosition {
  Designed,
  Default,
  DesktopCenter,
  ScreenCenter,
  MainFormCenter,
  OwnerFormCenter
};
inline constexpr FormPosition poDesigned = FormPosition::Designed;
inline constexpr FormPosition poDefault = FormPosition::Default;
inline constexpr FormPosition poDesktopCenter = FormPosition::DesktopCenter;
inline constexpr FormPosition poScreenCenter = FormPosition::ScreenCenter;
inline constexpr FormPosition poMainFormCenter = FormPosition::MainFormCenter;
inline constexpr FormPosition poOwnerFormCenter = FormPosition::OwnerFormCenter;

enum class CloseAction { None, Hide, Free, Minimize };
inline constexpr CloseAction caNone = CloseAction::None;
inline constexpr CloseAction caHide = CloseAction::Hide;
inline constexpr CloseAction caFree = CloseAction::Free;
inline constexpr CloseAction caMinimize = CloseAction::Minimize;

// Results of a modal form.
using ModalResult = int;
inline constexpr ModalResult mrNone = 0;
inline constexpr ModalResult mrOk = 1;
inline constexpr ModalResult mrCancel = 2;
inline constexpr ModalResult mrAbort = 3;
inline constexpr ModalResult mrRetry = 4;
inline constexpr ModalResult mrIgnore = 5;
inline constexpr ModalResult mrYes = 6;
inline constexpr ModalResult mrNo = 7;

enum class MouseButton { Left, Right, Middle };
inline constexpr MouseButton mbLeft = MouseButton::Left;
inline constexpr MouseButton mbRight = MouseButton::Right;
inline constexpr MouseButton mbMiddle = MouseButton::Middle;

// Modifier keys and mouse buttons held during a mouse event, a bit set.
using ShiftState = unsigned;
inline constexpr ShiftState ssShift = 1;
inline constexpr ShiftState ssAlt = 2;
inline constexpr ShiftState ssCtrl = 4;
inline constexpr ShiftState ssLeft = 8;
inline constexpr ShiftState ssRight = 16;
inline constexpr ShiftState ssMiddle = 32;
inline constexpr ShiftState ssDouble = 64;

// Keys the model itself reacts to (grid navigation, dialog keys). Native peers translate.
enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, Tab, Enter, Escape, Space };

// Answers of the non-client hit test; the numbers are the platform's own.
enum class HitTest : int { Error = -2, Transparent = -1, Nowhere = 0, Client = 1, Caption = 2 };

enum class BevelCut { None, Lowered, Raised, Space };
inline constexpr BevelCut bvNone = BevelCut::None;
inline constexpr BevelCut bvLowered = BevelCut::Lowered;
inline constexpr BevelCut bvRaised = BevelCut::Raised;
inline constexpr BevelCut bvSpace = BevelCut::Space;

enum class BevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
inline constexpr BevelShape bsBox = BevelShape::Box;
inline constexpr BevelShape bsFrame = BevelShape::Frame;
inline constexpr BevelShape bsTopLine = BevelShape::TopLine;
inline constexpr BevelShape bsBottomLine = BevelShape::BottomLine;
inline constexpr BevelShape bsLeftLine = BevelShape::LeftLine;
inline constexpr BevelShape bsRightLine = BevelShape::RightLine;
inline constexpr BevelShape bsSpacer = BevelShape::Spacer;

enum class BevelStyle { Lowered, Raised };
inline constexpr BevelStyle bsLowered = BevelStyle::Lowered;
inline constexpr BevelStyle bsRaised = BevelStyle::Raised;

enum class Orientation { Horizontal, Vertical };
inline constexpr Orientation trHorizontal = Orientation::Horizontal;
inline constexpr Orientation trVertical = Orientation::Vertical;
inline constexpr Orientation udHorizontal = Orientation::Horizontal;
inline constexpr Orientation udVertical = Orientation::Vertical;

enum class ComboStyle { DropDown, Simple, DropDownList };
inline constexpr ComboStyle csDropDown = ComboStyle::DropDown;
inline constexpr ComboStyle csSimple = ComboStyle::Simple;
inline constexpr ComboStyle csDropDownList = ComboStyle::DropDownList;

enum class ScrollStyle { None, Horizontal, Vertical, Both };
inline constexpr ScrollStyle ssNone = ScrollStyle::None;
inline constexpr ScrollStyle ssHorizontal = ScrollStyle::Horizontal;
inline constexpr ScrollStyle ssVertical = ScrollStyle::Vertical;
inline constexpr ScrollStyle ssBoth = ScrollStyle::Both;

// Which half of an up-down control was pressed.
enum class UpDownButton { Next, Prev };
inline constexpr UpDownButton btNext = UpDownButton::Next;
inline constexpr UpDownButton btPrev = UpDownButton::Prev;

struct Font {
  std::string Name = "MS Sans Serif";
  int Height = 11;  // pixels (character height; 8 points on a 96-dpi screen)
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  ui::Colour Colour = clWindowText;
  friend bool operator==(const Font&, const Font&) = default;
};

class Object;
// Event handler types; each takes the sender first, as the form library's handlers do.
using NotifyEvent = std::function<void(Object& sender)>;
using MouseEvent =
    std::function<void(Object& sender, MouseButton button, ShiftState shift, int x, int y)>;
using MouseMoveEvent = std::function<void(Object& sender, ShiftState shift, int x, int y)>;
using CloseEvent = std::function<void(Object& sender, CloseAction& action)>;
// `result` comes in holding the platform's own answer; the handler may replace it.
using HitTestEvent = std::function<void(Object& sender, int x, int y, HitTest& result)>;
using UpDownClickEvent = std::function<void(Object& sender, UpDownButton button)>;

// Wires a member function as a handler: TrackBar1.OnChange = ui::Bind(this,
// &TForm1::TrackBar1Change);
template <class T, class... Args>
auto Bind(T* object, void (T::*handler)(Args...)) {
  return [object, handler](Args... args) { (object->*handler)(std::forward<Args>(args)...); };
}

}  // namespace ui
