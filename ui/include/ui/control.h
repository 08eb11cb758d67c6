#pragma once
// The base of every form and control: the parent/child tree, bounds, alignment, visibility,
// enabled state, caption, font, colour, cursor, and the native peer.
//
// Controls are members of their form and take their parent at construction
// (`ui::Label Label1{&Panel2};`); a parent must be constructed before its children, which the
// order of member declarations gives. Coordinates are relative to the parent's top-left corner.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/peer.h"
#include "ui/types.h"

namespace ui {

class Application;
class Form;

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

enum class ControlKind {
  Form,
  Panel,
  Bevel,
  GroupBox,
  PageControl,
  TabSheet,
  TrackBar,
  CheckListBox,
  RadioGroup,
  CheckBox,
  Edit,
  UpDown,
  ComboBox,
  StringGrid,
  Label,
  SpeedButton,
  Button,
  Image,
  SkinPanel,
  SkinSlider,
  SkinCheckBox,
  SkinLabel,
};

class Control : public Object {
 public:
  explicit Control(Control* parent);
  ~Control() override;

  virtual ControlKind Kind() const = 0;

  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }
  // The form this control lies on (the form itself for a form); null for a control without one.
  Form* OwnerForm() const;
  Application* GetApplication() const;

  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);
  Rect BoundsRect() const { return bounds_; }
  virtual int ClientWidth() const { return Width(); }
  virtual int ClientHeight() const { return Height(); }
  // Top-left corner in the client coordinates of the owner form.
  Point FormOrigin() const;

  ui::Align Align() const { return align_; }
  void SetAlign(ui::Align align);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to the form too (a tab sheet only while it is the active page).
  virtual bool Showing() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Whether user input reaches the control: it and all its parents are enabled, and its form is
  // not disabled by a modal form. User* methods do nothing otherwise.
  bool AcceptsInput() const;

  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(std::string_view caption);
  const std::string& Text() const { return caption_; }
  void SetText(std::string_view text) { SetCaption(text); }

  // The parent's font while ParentFont holds; setting any part of the font clears ParentFont.
  const ui::Font& Font() const;
  void SetFont(const ui::Font& font);
  void SetFontName(std::string_view name);
  void SetFontHeight(int pixels);
  void SetFontBold(bool bold);
  void SetFontColour(ui::Colour colour);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  ui::Colour Colour() const { return colour_; }
  void SetColour(ui::Colour colour);

  ui::Cursor Cursor() const { return cursor_; }
  void SetCursor(ui::Cursor cursor);

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);

  // The deepest visible control under (x, y), given in this control's client coordinates;
  // this control when no child lies there, null when the point is outside.
  Control* ControlAt(int x, int y);

  ui::Peer* Peer() const { return peer_.get(); }
  // Called by the application when the form gets its native windows; creates this control's
  // peer and then its children's.
  void AttachPeers(Backend& backend);
  // Destroys the peers of the children and then this control's own.
  void DetachPeers();

 protected:
  // Tells the peer (if any) that a property group changed.
  void Changed(Property what);
  void InvalidateArea(const Rect& area);
  void InvalidateAreas(std::span<const Rect> areas);
  // Runs a user-input handler through the application's dispatch, so an error escaping it is
  // shown in the standard error box; directly when the control lies on no form.
  void Dispatch(const std::function<void()>& fn);
  virtual void ChildrenChanged() {}
  virtual void FontChanged();
  virtual void BoundsChanged() {}
  virtual void ColourChanged() {}
  void Realign();
  // Moves without telling the peer (it reported the move).
  void MoveSilently(int left, int top) {
    bounds_ = Rect{left, top, left + bounds_.Width(), top + bounds_.Height()};
  }

 private:
  friend class Form;
  void AddChild(Control* child);
  void RemoveChild(Control* child);

  Control* parent_;
  std::vector<Control*> children_;
  Rect bounds_;
  ui::Align align_ = ui::Align::None;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  ui::Font font_;
  bool parentFont_ = true;
  ui::Colour colour_ = clBtnFace;
  ui::Cursor cursor_ = crDefault;
  int tabOrder_ = 0;
  bool tabStop_ = false;
  std::unique_ptr<ui::Peer> peer_;
};

// A control (or timer) that takes its designer name where a form declares it:
// `ui::Named<ui::Label> Label1{&Panel2, "Label1"};`.
template <class T>
class Named : public T {
 public:
  template <class Owner>
  Named(Owner* owner, std::string name) : T(owner) {
    this->SetName(std::move(name));
  }
};

}  // namespace ui
