#pragma once
// A top-level window. Forms derive from ui::Form, hold their controls and timers as members and
// wire the events in their constructor:
//
//   class TForm3 : public ui::Form {
//    public:
//     explicit TForm3(ui::Application& app) : ui::Form(app) {
//       RadioGroup1.SetBounds(0, 0, 321, 81);
//       Button1.OnClick = ui::Bind(this, &TForm3::Button1Click);
//       OnShow = ui::Bind(this, &TForm3::FormShow);
//     }
//     ui::RadioGroup RadioGroup1{this};
//     ui::Button Button1{this};
//     ...
//   };
//
// Forms are made by Application::CreateForm, which runs OnCreate once the whole form exists.
// Left/Top are screen coordinates; Width/Height equal the client size in the model (a native peer
// adds its frame). The client area is a bitmap (ClientBitmap) that Canvas() draws into; what is
// drawn is handed to the peer at once, area by area.
#include <string_view>

#include "ui/bitmap.h"
#include "ui/control.h"

namespace ui {

class Button;

class Form : public Control {
 public:
  explicit Form(Application& app);
  ~Form() override;
  ControlKind Kind() const override { return ControlKind::Form; }

  Application& App() const { return *app_; }

  int ClientWidth() const override { return Width(); }
  int ClientHeight() const override { return Height(); }
  void SetClientWidth(int v) { SetWidth(v); }
  void SetClientHeight(int v) { SetHeight(v); }
  void SetClientSize(int width, int height);

  ui::BorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(ui::BorderStyle v);
  ui::BorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(ui::BorderIcons v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition v);
  // A resource id of the form's own icon; 0 = the application's.
  int Icon() const { return icon_; }
  void SetIcon(int resourceId);
  // Drawn by our own skinned look (the companion's window) instead of the system frame.
  bool Skinned() const { return skinned_; }
  void SetSkinned(bool v);

  // Shows the form (OnShow fires when it becomes visible); centred the first time if Position
  // asks for it.
  void Show();
  void Hide();
  // Puts a visible form in front of the other windows (and activates it).
  void BringToFront();
  // Asks OnClose (action preset to caHide): caHide hides, caFree hides and destroys the form from
  // the loop, caNone keeps it. A modal form gets mrCancel. Closing the main form ends the
  // application.
  void Close();
  // Shows the form modally: every other form is disabled and a nested loop runs on the same clock
  // (timers keep firing) until ModalResult is set, the form is closed or hidden, or the
  // application ends. Returns the modal result (mrNone when the loop gave up). Throws
  // std::logic_error for a form already visible.
  ui::ModalResult ShowModal();
  bool Modal() const { return modal_; }
  ui::ModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(ui::ModalResult v);
  // Disabled by another form's modal showing: takes no user input.
  bool DisabledByModal() const { return modalDisabled_ > 0; }

  // The client area's pixels, initially the form's colour.
  const Bitmap& ClientBitmap() const { return client_; }
  ui::Canvas& Canvas() { return client_.Canvas(); }

  // The mouse capture taken by a left press on the form's own surface.
  bool MouseCaptured() const { return captured_; }

  // User input. Coordinates are client coordinates. A press on a child control is the control's,
  // not the form's: no form event fires. A left press on the form's own surface takes the capture:
  // moves then reach OnMouseMove wherever they are, until the left button is released. Without the
  // capture, moves reach the form only over its own surface. The shift state is passed as given.
  void UserMouseDown(MouseButton button, ShiftState shift, int x, int y);
  void UserMouseMove(ShiftState shift, int x, int y);
  void UserMouseUp(MouseButton button, ShiftState shift, int x, int y);
  // The window system took the capture away.
  void UserCaptureLost();
  // Enter: clicks `focused` when it is a button, else the default button. Esc: the cancel button.
  // False when no button answered.
  bool UserPressEnter(Control* focused = nullptr);
  bool UserPressEscape();
  // The title bar's close button or the system's close command.
  void UserClose();
  // The user moved the window (or the peer placed it).
  void UserMoved(int left, int top);
  // The window system repainted this part of the client area in the form's colour, so the
  // window no longer shows what was drawn there (the bitmap keeps it).
  void UserExposed(const Rect& area);
  // The part so repainted since the last call (the smallest rectangle around it; empty when
  // none), for a handler that draws only what changed to draw that part again.
  Rect TakeExposed();
  // The non-client hit test of the point (client coordinates) that the platform answered with
  // `inherited`; OnHitTest may change the answer.
  HitTest UserHitTest(int x, int y, HitTest inherited);

  NotifyEvent OnCreate;
  NotifyEvent OnShow;
  NotifyEvent OnHide;
  CloseEvent OnClose;
  NotifyEvent OnDestroy;
  MouseEvent OnMouseDown;
  MouseMoveEvent OnMouseMove;
  MouseEvent OnMouseUp;
  HitTestEvent OnHitTest;

  // Run by Application: attach the peers and fire OnCreate; fire OnDestroy and drop the peers.
  void DoCreate();
  void DoDestroy();
  bool Created() const { return created_; }
  bool Destroyed() const { return destroyed_; }
  // Used by the application around a modal showing of another form.
  void SetDisabledByModal(bool disabled);

 protected:
  void BoundsChanged() override;
  void ColourChanged() override;

 private:
  void ResizeClient();
  void Place();
  Button* FindButton(bool wantDefault, Control* from) const;

  Application* app_;
  ui::BorderStyle borderStyle_ = bsSizeable;
  ui::BorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  int borderWidth_ = 0;
  FormPosition position_ = poDesigned;
  int icon_ = 0;
  bool skinned_ = false;
  bool placed_ = false;
  bool modal_ = false;
  int modalDisabled_ = 0;
  ui::ModalResult modalResult_ = mrNone;
  bool captured_ = false;
  bool closeAsked_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  Rect exposed_{};
  Bitmap client_;
};

}  // namespace ui
