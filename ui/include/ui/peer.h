#pragma once
// The seam between the portable model and a native window system.
//
// A backend gives the application its event loop and timer service, and attaches a peer to each
// form and control: when a form is created, peers are created for the form and then for every
// control in creation order (a parent before its children). Forms hold their controls as members,
// so every control exists by then; one made later calls AttachPeers itself. The model tells a peer
// what changed through Sync (the property group) and Invalidate (the pixel area of a form canvas, a
// picture or a custom-drawn control); the peer reads the new values back from the model's getters.
// Destroying the peer (its destructor) destroys the native window: children go before their
// parents. User input travels the other way: a peer translates its notifications into the User*
// methods of the model, which keep the event rules.
//
// The headless backend attaches no peers.
#include <memory>
#include <span>

#include "ui/event_loop.h"
#include "ui/types.h"

namespace ui {

class Control;

// What changed, in groups a native window updates together.
enum class Property {
  Bounds,  // Left, Top, Width, Height (also after alignment)
  Visible,
  Enabled,  // Enabled, or disabled by a modal form
  Caption,  // Caption / Text
  Font,
  Colour,
  Cursor,
  Style,      // borders, bevels, icons, flat, read-only, columns, options, alignment, word wrap ...
  Range,      // Min / Max / Increment of track bars, up-downs, sliders; grid sizes
  Position,   // track bar Position, up-down Position, slider Value
  Items,      // list and combo items, radio group items, page list
  ItemIndex,  // selected item, active page
  Checked,    // check box state, check-list item states
  Cells,      // grid cell texts, column widths, row heights
  CurrentCell,  // grid Col / Row
  Scroll,       // grid TopRow / LeftCol
  Capture,      // a form took or released the mouse capture
  ModalResult,
  Default,  // button Default / Cancel
  Picture,  // an image got or resized its picture
  ZOrder,   // a form asked to come to the front
};

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Sync(Property what) = 0;
  // The pixels of `area` (client coordinates of the control) changed; repaint it now.
  virtual void Invalidate(const Rect& area) = 0;
  // The pixels of several areas changed in one drawing operation; repaint them now.
  virtual void InvalidateParts(std::span<const Rect> areas) {
    for (const Rect& area : areas) Invalidate(area);
  }
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual EventLoop& Loop() = 0;
  virtual TimerService& Timers() = 0;
  // The native counterpart of a form or control, or null when it needs none.
  virtual std::unique_ptr<Peer> CreatePeer(Control& control) = 0;
  // Where centred forms are placed.
  virtual Rect ScreenRect() const = 0;
  virtual Rect DesktopRect() const = 0;
  virtual const SystemColours& Colours() const = 0;
};

// No windows: a virtual clock, a 1024 x 768 screen, the classic colours.
class HeadlessBackend final : public Backend {
 public:
  EventLoop& Loop() override { return loop_; }
  TimerService& Timers() override { return loop_; }
  std::unique_ptr<Peer> CreatePeer(Control&) override { return nullptr; }
  Rect ScreenRect() const override { return Rect{0, 0, 1024, 768}; }
  Rect DesktopRect() const override { return Rect{0, 0, 1024, 768}; }
  const SystemColours& Colours() const override { return ClassicSystemColours(); }
  VirtualEventLoop& VirtualLoop() { return loop_; }

 private:
  VirtualEventLoop loop_;
};

}  // namespace ui
