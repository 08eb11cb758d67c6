// Peers that are the platform's own controls: track bar, push button, check box, group box,
// radio group (a group box with radio buttons), check list (an owner-drawn list box), combo box,
// tab control, edit and up-down buttons. Each turns its notifications into the model's User*
// calls and shows what the model holds.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "gdi.h"
#include "peer_makers.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "window_peer.h"
#include "windowless_report.h"

namespace ui::win32 {
namespace {

// --- Track bar -------------------------------------------------------------------------------

class TrackBarPeer final : public WindowPeer {
 public:
  // The window is made with the model's style and then given the model's values. Later model
  // changes arrive one property at a time in SyncMore; the user's moves go the other way through
  // OnScroll.
  TrackBarPeer(Win32Backend& b, TrackBar& t) : WindowPeer(b, t), bar_(t) {
    Create(TRACKBAR_CLASSW, StyleBits() | WS_TABSTOP, 0);
    ApplyRange();
  }
  // The scroll code is not looked at: drags, keys and clicks all end in a position that the
  // control can be asked for, so they share one path.
  bool OnScroll(UINT, WPARAM) override {
    const int pos = int(SendMessageW(hwnd_, TBM_GETPOS, 0, 0));
    // Telling the model only of a real change keeps repeated notifications for one position quiet.
    // hwnd_ is tested after the call, as it may be null by then.
    if (pos != bar_.Position()) bar_.UserSetPosition(pos);
    // The model may refuse (disabled by a modal form): the thumb goes back.
    if (hwnd_ && int(SendMessageW(hwnd_, TBM_GETPOS, 0, 0)) != bar_.Position())
      SendMessageW(hwnd_, TBM_SETPOS, TRUE, bar_.Position());
    return true;
  }

 protected:
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Range: ApplyRange(); break;
      case Property::Position: SendMessageW(hwnd_, TBM_SETPOS, TRUE, bar_.Position()); break;
      case Property::Style: {
        // TBS_HORZ is zero, so a vertical bar turns horizontal only by having TBS_VERT cleared.
        // The bits are therefore removed first and the wanted ones added after.
        LONG_PTR s = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~LONG_PTR(TBS_VERT | TBS_HORZ);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, s | LONG_PTR(StyleBits()));
        ApplyRange();
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
      }
      default: break;
    }
  }

 private:
  DWORD StyleBits() const {
    return TBS_AUTOTICKS |
           (bar_.Orientation() == trVertical ? TBS_VERT | TBS_RIGHT : TBS_HORZ | TBS_BOTTOM);
  }
  // The range goes in before the position, because the control clamps a position to the range it
  // has: 50 sent while the maximum is still 10 would end as 10. The range messages pass FALSE to
  // hold back the redraw, and the position, sent last, passes TRUE to show the result.
  void ApplyRange() {
    SendMessageW(hwnd_, TBM_SETRANGEMIN, FALSE, bar_.Min());
    SendMessageW(hwnd_, TBM_SETRANGEMAX, FALSE, bar_.Max());
    // A frequency of 0 or less becomes 1, a tick at each step.
    SendMessageW(hwnd_, TBM_SETTICFREQ, WPARAM(std::max(bar_.Frequency(), 1)), 0);
    SendMessageW(hwnd_, TBM_SETLINESIZE, 0, bar_.LineSize());
    SendMessageW(hwnd_, TBM_SETPAGESIZE, 0, bar_.PageSize());
    SendMessageW(hwnd_, TBM_SETPOS, TRUE, bar_.Position());
  }
  TrackBar& bar_;
};

// --- Push button -----------------------------------------------------------------------------

class ButtonPeer final : public WindowPeer {
 public:
  ButtonPeer(Win32Backend& b, Button& button) : WindowPeer(b, button), button_(button) {
    Create(L"BUTTON", StyleBits() | WS_TABSTOP, 0);
  }
  // Codes other than a click are reported as not handled.
  bool OnCommand(UINT code) override {
    if (code != BN_CLICKED) return false;
    button_.UserClick();
    return true;
  }

 protected:
  void SyncMore(Property what) override {
    // A button's type cannot be changed reliably through its window style once it exists;
    // BM_SETSTYLE does it, and TRUE repaints the button.
    if (what == Property::Default) SendMessageW(hwnd_, BM_SETSTYLE, StyleBits(), TRUE);
  }

 private:
  DWORD StyleBits() const { return button_.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON; }
  Button& button_;
};

// --- Check box -------------------------------------------------------------------------------

class CheckBoxPeer final : public WindowPeer {
 public:
  CheckBoxPeer(Win32Backend& b, CheckBox& box) : WindowPeer(b, box), box_(box) {
    // Not an automatic check box: the model toggles, the window shows the model's state.
    Create(L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0);
    // A new check box starts unchecked, so the model's state is pushed once here.
    SyncMore(Property::Checked);
  }
  bool OnCommand(UINT code) override {
    if (code != BN_CLICKED) return false;
    // The mark is not touched here. It changes only when SyncMore is called for Checked, so a
    // click the model turns down leaves the window as it was.
    box_.UserClick();
    return true;
  }

 protected:
  void SyncMore(Property what) override {
    if (what == Property::Checked)
      SendMessageW(hwnd_, BM_SETCHECK, box_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }

 private:
  CheckBox& box_;
};

// --- Group box and radio group ---------------------------------------------------------------

class GroupPeer : public WindowPeer {
 public:
  // WS_CLIPCHILDREN keeps the group's own painting off the controls inside it, and
  // WS_EX_CONTROLPARENT lets dialog navigation go into them.
  GroupPeer(Win32Backend& b, Control& c) : WindowPeer(b, c) {
    Create(L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (msg == WM_ERASEBKGND) {
      // The group box itself leaves its inside alone; it shows the control's colour.
      RECT r;
      GetClientRect(hwnd_, &r);
      // For WM_ERASEBKGND the WPARAM is the DC to paint on. The result of 1 tells Windows that the
      // background is done.
      FillRect(reinterpret_cast<HDC>(wp), &r, State().BrushFor(ColourOf(Model().Colour())));
      result = 1;
      return true;
    }
    return WindowPeer::OnMessage(msg, wp, lp, result);
  }
};

// The radio buttons have no model control of their own: their keys reach the group's form.
LRESULT CALLBACK RadioItemProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Names the window property that keeps a radio button's original procedure. The name builds on the
// module's own class name, so two modules do not share a property. Being static, the string is
// built on first use and the pointer stays valid between calls.
const wchar_t* RadioItemProp() {
  static const std::wstring name = ControlClassName() + L".Item";
  return name.c_str();
}

// A group box window with one real radio button per choice. A button's place in items_ is taken as
// the model's item index by clicks, arrow keys and check marks alike, so the two orders must
// match.
class RadioGroupPeer final : public GroupPeer {
 public:
  RadioGroupPeer(Win32Backend& b, RadioGroup& g) : GroupPeer(b, g), group_(g) { Rebuild(); }
  ~RadioGroupPeer() override {
    // Once this body ends, the object is no longer a RadioGroupPeer, while the buttons may still
    // exist. They get their own procedure back first, so no key comes in through RadioItemProc
    // during the rest of the destruction.
    for (HWND item : items_) {
      if (auto base = reinterpret_cast<WNDPROC>(GetPropW(item, RadioItemProp()))) {
        SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        RemovePropW(item, RadioItemProp());
      }
    }
  }

  bool OnChildCommand(HWND child, UINT, UINT code) override {
    if (code != BN_CLICKED) return false;
    auto it = std::find(items_.begin(), items_.end(), child);
    if (it == items_.end()) return false;
    // The buttons are not automatic, so a click alone moves no mark. SyncChecks then shows the
    // model's choice, whether or not it took the click.
    group_.UserSelect(int(it - items_.begin()));
    SyncChecks();
    return true;
  }
  bool ItemKey(HWND item, WPARAM key) {
    (void)item;
    return HandleDialogKey(key);
  }
  // As in every dialog: the arrows move the focus and the selection to the previous or next
  // item of the group, round from the last to the first; the move is a user's selection.
  bool ItemArrow(HWND item, WPARAM key) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end() || !group_.Enabled()) return false;
    const int n = int(items_.size());
    const int step = key == VK_UP || key == VK_LEFT ? -1 : 1;
    // Adding n keeps the remainder from going negative. With 4 items, going up from item 0 gives
    // (0 - 1 + 4) % 4 = 3, and going down from item 3 gives (3 + 1 + 4) % 4 = 0.
    const int next = (int(it - items_.begin()) + step + n) % n;
    SetFocus(items_[std::size_t(next)]);
    group_.UserSelect(next);
    SyncChecks();
    return true;
  }

 protected:
  // The buttons are windows of their own, so what changes for the group has to be passed on to
  // each. Items and style make them anew, while bounds and font only place the existing ones
  // again.
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Items:
      case Property::Style: Rebuild(); break;
      case Property::ItemIndex: SyncChecks(); break;
      case Property::Bounds:
      case Property::Font: Layout(); break;
      case Property::Enabled:
        // Disabling the group box would stop input to the buttons but not grey them, so each is
        // disabled itself.
        for (HWND item : items_) EnableWindow(item, group_.Enabled());
        break;
      case Property::Colour:
        for (HWND item : items_) InvalidateRect(item, nullptr, TRUE);
        break;
      default: break;
    }
  }

 private:
  void Rebuild() {
    // Each button gets WM_NCDESTROY through RadioItemProc, which takes the property off before the
    // window is gone.
    for (HWND item : items_) DestroyWindow(item);
    items_.clear();
    for (int i = 0; i < group_.Count(); ++i) {
      std::wstring text = Wide(group_.Item(i));
      // Made with no size, as Layout places all the buttons once their number is known. The menu
      // argument carries the child id, counted from 1.
      HWND item = CreateWindowExW(
          0, L"BUTTON", text.c_str(), WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0,
          0, hwnd_, reinterpret_cast<HMENU>(INT_PTR(i + 1)), ModuleInstance(), nullptr);
      if (!item) continue;
      // The original procedure is kept as a property right after the switch. RadioItemProc depends
      // on it and gives a window without it only the default handling.
      auto base = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RadioItemProc)));
      SetPropW(item, RadioItemProp(), reinterpret_cast<HANDLE>(base));
      if (!group_.Enabled()) EnableWindow(item, FALSE);
      items_.push_back(item);
    }
    Layout();
    SyncChecks();
  }

  // Items fill the space under the caption evenly, column by column.
  void Layout() {
    HFONT font = CurrentFont();
    const int n = int(items_.size());
    if (n == 0) return;
    const int columns = std::max(1, std::min(group_.Columns(), n));
    // Rounded up, so the last column takes the shortfall: 7 items in 3 columns give (7 + 2) / 3 =
    // 3 per column, filled 3, 3 and 1. Columns are first held between 1 and the number of items.
    const int perColumn = (n + columns - 1) / columns;
    const int textH = TextHeight(font);
    const int top = textH + 1;
    // A group 105 high with text 13 high has its top at 14 and 105 - 14 - 4 = 87 pixels of space.
    // Four rows get 87 / 4 = 21 each, and half of the 3 left over, rounded down to 1, moves the
    // rows down to centre them.
    const int space = std::max(0, group_.Height() - top - 4);
    const int rowH = std::max(1, space / perColumn);
    const int extra = (space - rowH * perColumn) / 2;
    // Ten pixels of the width are kept free for the sides, 8 of them on the left.
    const int colW = std::max(1, (group_.Width() - 10) / columns);
    for (int i = 0; i < n; ++i) {
      const int col = i / perColumn, row = i % perColumn;
      SendMessageW(items_[std::size_t(i)], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      SetWindowPos(items_[std::size_t(i)], nullptr, 8 + col * colW, top + extra + row * rowH,
                   colW - 2, rowH, SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(items_[std::size_t(i)], nullptr, TRUE);
    }
  }

  // Each button is set, checked or not, since these buttons do not clear one another. An index
  // that matches no item, such as -1, leaves all of them unchecked.
  void SyncChecks() {
    for (int i = 0; i < int(items_.size()); ++i)
      SendMessageW(items_[std::size_t(i)], BM_SETCHECK,
                   i == group_.ItemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  RadioGroup& group_;
  std::vector<HWND> items_;
};

// Sees a radio button's messages before the button does. Enter, Esc and Tab are offered to the
// group as dialog keys and the arrows as moves of the selection; what the group does not take goes
// on to the button's own procedure.
LRESULT CALLBACK RadioItemProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto base = reinterpret_cast<WNDPROC>(GetPropW(hwnd, RadioItemProp()));
  if (!base) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB)) {
    // The cast gives null both for a parent without a peer and for a peer of another kind, and the
    // key then stays with the button.
    if (auto* group = dynamic_cast<RadioGroupPeer*>(WindowPeer::FromWindow(GetParent(hwnd))))
      if (group->ItemKey(hwnd, wp)) return 0;
  }
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT)) {
    if (auto* group = dynamic_cast<RadioGroupPeer*>(WindowPeer::FromWindow(GetParent(hwnd))))
      if (group->ItemArrow(hwnd, wp)) return 0;
  }
  // TranslateMessage makes a character of the same key press. The key was offered at WM_KEYDOWN,
  // so its character is dropped here.
  if (msg == WM_CHAR && (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB)) return 0;
  // The last message the window gets, and the last chance to take the property off. `base` was
  // read at the top, so the call below still reaches the original procedure.
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, RadioItemProp());
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
  }
  return CallWindowProcW(base, hwnd, msg, wp, lp);
}

// --- Check list ------------------------------------------------------------------------------

class CheckListPeer final : public WindowPeer {
 public:
  CheckListPeer(Win32Backend& b, CheckListBox& list) : WindowPeer(b, list), list_(list) { Make(); }

  bool OnCommand(UINT code) override {
    if (code != LBN_SELCHANGE) return false;
    const int index = int(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives -1 when nothing is selected, which is no click on an item.
    if (index >= 0) list_.UserClickItem(index);
    return true;
  }

  // Paints one row from the back to the front: background, check mark, highlight, text. Checked
  // state and text are read from the model by index, so the list box's rows must be in the model's
  // order.
  bool OnDrawItem(DRAWITEMSTRUCT* di) override {
    // An empty list box can ask for item -1 to show its focus. There is nothing to draw, yet the
    // request counts as handled.
    if (int(di->itemID) < 0) return true;
    const int index = int(di->itemID);
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    FillRect(dc, &r, State().BrushFor(ColourOf(list_.Colour())));
    const int box = CheckListBox::kMarkSize;
    // Centres the mark in the row: a mark 13 high in a row 17 high starts (17 - 13) / 2 = 2 pixels
    // down.
    RECT check{r.left + CheckListBox::kMarkInset, r.top + (r.bottom - r.top - box) / 2, 0, 0};
    check.right = check.left + box;
    check.bottom = check.top + box;
    UINT state = DFCS_BUTTONCHECK | (list_.Checked(index) ? DFCS_CHECKED : 0);
    if (!list_.Enabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &check, DFC_BUTTON, state);
    RECT text{r.left + CheckListBox::kMarkWidth, r.top, r.right, r.bottom};
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    COLORREF colour = ColourOf(list_.Enabled() ? list_.Font().Colour : clGrayText);
    if (selected) {
      const int width = TextWidth(dc, CurrentFont(), Wide(list_.Item(index)));
      // The highlight covers the text rather than the whole row. It is 4 pixels wider than the
      // text, which is drawn 2 pixels in, so 2 remain on either side; a long text is cut at the
      // row's edge.
      RECT h{text.left, text.top, std::min<LONG>(text.right, text.left + width + 4), text.bottom};
      FillRect(dc, &h, GetSysColorBrush(COLOR_HIGHLIGHT));
      colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
      if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &h);
    }
    text.left += 2;
    DrawTextIn(dc, CurrentFont(), colour, Wide(list_.Item(index)), text,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return true;
  }

  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_LBUTTONDOWN:
      // The second press of a quick pair arrives as a double click, not as a button press. Without
      // this case, fast clicks on a mark would lose every other toggle.
      case WM_LBUTTONDBLCLK: {
        // The low word is the index of the nearest item, and the high word is not zero when the
        // point lies outside. The x position is then taken relative to the item's left edge, so
        // marks are found in each column of a multi-column list.
        const LRESULT hit = SendMessageW(hwnd_, LB_ITEMFROMPOINT, 0, lp);
        const int index = LOWORD(hit);
        RECT item{};
        if (HIWORD(hit) == 0 && SendMessageW(hwnd_, LB_GETITEMRECT, WPARAM(index),
                                             reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
          // A press on the check mark toggles it; the text only selects.
          if (CheckListBox::OnMark(GET_X_LPARAM(lp) - item.left)) list_.UserToggle(index);
        }
        return false;  // selection and focus as the list box does them
      }
      case WM_KEYDOWN:
        // Space toggles the selected item and is kept from the list box. Its WM_CHAR is swallowed
        // as well, as the list box would use it to search for an item by its first letter.
        if (wp == VK_SPACE) {
          const int index = int(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
          if (index >= 0) list_.UserToggle(index);
          result = 0;
          return true;
        }
        return WindowPeer::OnMessage(msg, wp, lp, result);
      case WM_CHAR:
        if (wp == VK_SPACE) {
          result = 0;
          return true;
        }
        return WindowPeer::OnMessage(msg, wp, lp, result);
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Items: Fill(); break;
      case Property::ItemIndex:
        // An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so this does
        // not come back as a user's click.
        SendMessageW(hwnd_, LB_SETCURSEL, WPARAM(list_.ItemIndex()), 0);
        break;
      case Property::Checked: InvalidateRect(hwnd_, nullptr, TRUE); break;
      case Property::Style: Remake(); break;
      case Property::Font:
      case Property::Bounds: Measure(); break;
      default: break;
    }
  }

 private:
  void Make() {
    DWORD style =
        LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;
    // A multi-column list box scrolls sideways, a single column up and down.
    style |= list_.Columns() > 0 ? LBS_MULTICOLUMN | WS_HSCROLL : WS_VSCROLL;
    Create(L"LISTBOX", style, list_.BorderStyle() == bsSingle ? WS_EX_CLIENTEDGE : 0);
    // Called both by the constructor and by Remake. Without a window there is nothing to measure
    // or fill.
    if (!hwnd_) return;
    Measure();
    Fill();
  }
  // Multi-column is fixed when the list box is made: a change makes it again.
  void Remake() {
    // The new window starts out empty and unmeasured, which is why Make does the whole setup and
    // not only the creation.
    DestroyHandle();
    Make();
    if (!hwnd_) ReportWindowless(list_, Windowless::WindowRefused);
  }
  void Measure() {
    // One line of text, and room for the check mark.
    const int h = std::max(TextHeight(CurrentFont()), CheckListBox::kMarkSize) + 1;
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, h);
    if (list_.Columns() > 0) {
      RECT r;
      GetClientRect(hwnd_, &r);
      // A client width of 200 with 3 columns gives 66 each. The lower limit of 1 covers a list
      // narrower than its number of columns.
      SendMessageW(hwnd_, LB_SETCOLUMNWIDTH, WPARAM(std::max<LONG>(1, r.right / list_.Columns())),
                   0);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // Emptying the list drops its selection too, so the model's index is set again after the items
  // are in. With LBS_HASSTRINGS the list box keeps its own copy of the text, so `t` may go after
  // each round.
  void Fill() {
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : list_.Items()) {
      std::wstring t = Wide(item);
      SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    SendMessageW(hwnd_, LB_SETCURSEL, WPARAM(list_.ItemIndex()), 0);
  }
  CheckListBox& list_;
};

// --- Combo box -------------------------------------------------------------------------------

class ComboPeer final : public WindowPeer {
 public:
  ComboPeer(Win32Backend& b, ComboBox& combo) : WindowPeer(b, combo), combo_(combo) {
    DWORD style = WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL;
    // The kind of combo box is fixed when the window is made, so it is chosen here and not in
    // SyncMore.
    switch (combo.Style()) {
      case csDropDownList: style |= CBS_DROPDOWNLIST; break;
      case csSimple: style |= CBS_SIMPLE; break;
      default: style |= CBS_DROPDOWN; break;
    }
    Create(L"COMBOBOX", style, 0);
    Fill();
  }
  bool OnCommand(UINT code) override {
    if (code != CBN_SELCHANGE) return false;
    const int index = int(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when no item is chosen, and the model is not told of that.
    if (index >= 0) combo_.UserSelect(index);
    // The model may refuse: the window shows what it holds.
    if (hwnd_ && int(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)) != combo_.ItemIndex())
      SendMessageW(hwnd_, CB_SETCURSEL, WPARAM(combo_.ItemIndex()), 0);
    return true;
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    // While the list is closed, Enter and Esc take the normal path through WindowPeer.
    if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE) &&
        SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0))
      return false;  // the open list takes its own Enter and Esc
    return WindowPeer::OnMessage(msg, wp, lp, result);
  }

 protected:
  Rect WindowBounds() const override {
    // The window's height includes the list that drops down.
    Rect r = combo_.BoundsRect();
    // With text 13 high an item counts as 15. A combo box 21 high with a drop-down count of 8 then
    // gets 21 + 8 * 15 + 2 = 143 pixels. The lower limits keep room for one item even when the
    // count is 0.
    const int item = std::max(TextHeight(State().FontFor(combo_.Font())) + 2, 13);
    r.Bottom = r.Top + std::max(r.Height(), 21) + std::max(combo_.DropDownCount(), 1) * item + 2;
    return r;
  }
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Items: Fill(); break;
      case Property::ItemIndex:
        SendMessageW(hwnd_, CB_SETCURSEL, WPARAM(combo_.ItemIndex()), 0);
        break;
      // Only the window's height is worked out again, which WindowBounds derives from the
      // drop-down count.
      case Property::Style: ApplyBounds(); break;
      default: break;
    }
  }

 private:
  // CB_RESETCONTENT clears the selection as well, so it is restored last, when the index has items
  // to refer to.
  void Fill() {
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : combo_.Items()) {
      std::wstring t = Wide(item);
      SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    SendMessageW(hwnd_, CB_SETCURSEL, WPARAM(combo_.ItemIndex()), 0);
  }
  ComboBox& combo_;
};

// --- Tab control -----------------------------------------------------------------------------

class PageControlPeer final : public WindowPeer {
 public:
  PageControlPeer(Win32Backend& b, PageControl& pc) : WindowPeer(b, pc), pages_(pc) {
    Create(WC_TABCONTROLW, StyleBits() | WS_CLIPCHILDREN | WS_TABSTOP, WS_EX_CONTROLPARENT);
    // Also passes the first display rectangle to the model, once the tabs are in and their height
    // counts.
    Fill();
  }
  bool OnNotify(NMHDR* hdr, LRESULT& result) override {
    if (hdr->code == TCN_SELCHANGE) {
      // The tab has already changed when TCN_SELCHANGE arrives. If the model stays on another
      // page, the tab is moved back; TCM_SETCURSEL sends no TCN_SELCHANGE, so that does not start
      // another round.
      const int index = int(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0));
      pages_.UserSelectPage(index);
      if (hwnd_ && pages_.ActivePageIndex() != index)
        SendMessageW(hwnd_, TCM_SETCURSEL, WPARAM(pages_.ActivePageIndex()), 0);
      result = 0;
      return true;
    }
    return false;
  }

 protected:
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Items: Fill(); break;
      case Property::ItemIndex:
        SendMessageW(hwnd_, TCM_SETCURSEL, WPARAM(pages_.ActivePageIndex()), 0);
        break;
      case Property::Style: {
        // Cleared first, because StyleBits can only add the bit: without this, a control once set
        // to several rows would keep them.
        LONG_PTR s = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~LONG_PTR(TCS_MULTILINE);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, s | LONG_PTR(StyleBits()));
        // One row of tabs or several leave different room below them, so the sheets' area is
        // measured again.
        UpdateDisplayRect();
        break;
      }
      case Property::Bounds:
      case Property::Font: UpdateDisplayRect(); break;
      default: break;
    }
  }

 private:
  DWORD StyleBits() const { return pages_.MultiLine() ? TCS_MULTILINE : 0; }
  void Fill() {
    SendMessageW(hwnd_, TCM_DELETEALLITEMS, 0, 0);
    // Tabs go in at the page's own index, which lets OnNotify use a tab index as a page index.
    for (int i = 0; i < pages_.PageCount(); ++i) {
      std::wstring text = Wide(pages_.Page(i)->Caption());
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      // The structure wants a writable pointer, which data() gives. `text` outlives the insert,
      // and the control keeps its own copy.
      item.pszText = text.data();
      SendMessageW(hwnd_, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(hwnd_, TCM_SETCURSEL, WPARAM(pages_.ActivePageIndex()), 0);
    UpdateDisplayRect();
  }
  // The sheets fill what the tabs leave.
  void UpdateDisplayRect() {
    RECT r{0, 0, pages_.Width(), pages_.Height()};
    // FALSE asks for the display area that belongs to a window rectangle. In a control too small
    // for its tabs that area comes out empty or inside out; the model then keeps the rectangle it
    // had.
    SendMessageW(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    if (r.right > r.left && r.bottom > r.top)
      pages_.SetDisplayRect(Rect{r.left, r.top, r.right, r.bottom});
  }
  PageControl& pages_;
};

// --- Edit and up-down ------------------------------------------------------------------------

class EditPeer final : public WindowPeer {
 public:
  EditPeer(Win32Backend& b, Edit& edit) : WindowPeer(b, edit), edit_(edit) {
    Create(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | (edit.ReadOnly() ? ES_READONLY : 0),
           edit.BorderStyle() == bsSingle ? WS_EX_CLIENTEDGE : 0);
  }
  bool OnCommand(UINT code) override {
    // SetWindowTextW raises EN_CHANGE before it returns, so the flag that Sync sets around the
    // call is still up when such a change gets here.
    if (code != EN_CHANGE || syncing_) return false;
    std::string utf8 = Narrow(WindowText());
    if (utf8 != edit_.Text()) edit_.UserSetText(utf8);
    return true;
  }

 public:
  // Overrides Sync itself and not just SyncMore, to keep the caption away from the general
  // handling in WindowPeer. The other properties go there as usual.
  void Sync(Property what) override {
    if (what == Property::Caption) {
      // Typing comes back from the model as the same text: setting it again would move the
      // caret. Other text is shown without being read back as typing.
      std::wstring text = CaptionText();
      if (hwnd_ && WindowText() != text) {
        syncing_ = true;
        SetWindowTextW(hwnd_, text.c_str());
        syncing_ = false;
      }
      return;
    }
    WindowPeer::Sync(what);
  }

 protected:
  void SyncMore(Property what) override {
    if (what != Property::Style) return;
    // Read-only has a message of its own, while the border is an extended style bit that has to be
    // rewritten.
    SendMessageW(hwnd_, EM_SETREADONLY, edit_.ReadOnly(), 0);
    LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CLIENTEDGE);
    if (edit_.BorderStyle() == bsSingle) ex |= WS_EX_CLIENTEDGE;
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex);
    // A changed border shows only after the frame is worked out again, which SWP_FRAMECHANGED asks
    // for. The other flags make the zero position and size count for nothing.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

 private:
  std::wstring WindowText() const {
    const int n = GetWindowTextLengthW(hwnd_);
    // One character more than the length, for the null that GetWindowTextW writes: "abc" needs 4.
    // The text is then cut to what was really copied, as the reported length may be larger than
    // that; a failed call gives an empty string.
    std::wstring text(std::size_t(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd_, text.data(), n + 1);
    text.resize(std::size_t(std::max(got, 0)));
    return text;
  }
  Edit& edit_;
  // True only while Sync puts the model's text into the window.
  bool syncing_ = false;
};

// The control serves as a pair of arrows. It announces a step before taking it, the model does the
// step by its own rules, and the control is then given the model's position.
class UpDownPeer final : public WindowPeer {
 public:
  UpDownPeer(Win32Backend& b, UpDown& ud) : WindowPeer(b, ud), ud_(ud) {
    Create(UPDOWN_CLASSW, StyleBits(), 0);
    ApplyRange();
  }
  bool OnNotify(NMHDR* hdr, LRESULT& result) override {
    if (hdr->code != UDN_DELTAPOS) return false;
    auto* nm = reinterpret_cast<NMUPDOWN*>(hdr);
    // Only the direction counts: a delta of 5 from a button held down is still one click to the
    // model, which decides how far to go.
    if (nm->iDelta != 0) ud_.UserClick(nm->iDelta > 0 ? btNext : btPrev);
    if (hwnd_) SendMessageW(hwnd_, UDM_SETPOS32, 0, ud_.Position());
    result = TRUE;  // the model moved the position; the control does not move it again
    return true;
  }
  // The step was dealt with in OnNotify, so the scroll message that the control sends its parent
  // is taken and dropped.
  bool OnScroll(UINT, WPARAM) override { return true; }

 protected:
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Range:
      case Property::Position: ApplyRange(); break;
      case Property::Style: {
        // Both bits are cleared before the current ones are added, so an option turned off in the
        // model goes off here too.
        LONG_PTR s = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~LONG_PTR(UDS_HORZ | UDS_WRAP);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, s | LONG_PTR(StyleBits()));
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
      }
      default: break;
    }
  }

 private:
  DWORD StyleBits() const {
    return UDS_ARROWKEYS | (ud_.Orientation() == udHorizontal ? UDS_HORZ : 0) |
           (ud_.Wrap() ? UDS_WRAP : 0);
  }
  // Range first, then position, since the control holds a position within the range it has. A
  // change of either one sends both.
  void ApplyRange() {
    SendMessageW(hwnd_, UDM_SETRANGE32, WPARAM(ud_.Min()), LPARAM(ud_.Max()));
    SendMessageW(hwnd_, UDM_SETPOS32, 0, ud_.Position());
  }
  UpDown& ud_;
};

}  // namespace

// The peer classes are local to this file, so these functions are the way to make them. Each pairs
// a peer with the model class that its constructor takes.
std::unique_ptr<ui::Peer> MakeTrackBarPeer(Win32Backend& b, Control& c) {
  return MakePeer<TrackBarPeer, TrackBar>(b, c);
}
std::unique_ptr<ui::Peer> MakeButtonPeer(Win32Backend& b, Control& c) {
  return MakePeer<ButtonPeer, Button>(b, c);
}
std::unique_ptr<ui::Peer> MakeCheckBoxPeer(Win32Backend& b, Control& c) {
  return MakePeer<CheckBoxPeer, CheckBox>(b, c);
}
// A plain group box needs nothing beyond Control, so the base of RadioGroupPeer serves as it is.
std::unique_ptr<ui::Peer> MakeGroupBoxPeer(Win32Backend& b, Control& c) {
  return MakePeer<GroupPeer, Control>(b, c);
}
std::unique_ptr<ui::Peer> MakeRadioGroupPeer(Win32Backend& b, Control& c) {
  return MakePeer<RadioGroupPeer, RadioGroup>(b, c);
}
std::unique_ptr<ui::Peer> MakeCheckListPeer(Win32Backend& b, Control& c) {
  return MakePeer<CheckListPeer, CheckListBox>(b, c);
}
std::unique_ptr<ui::Peer> MakeComboBoxPeer(Win32Backend& b, Control& c) {
  return MakePeer<ComboPeer, ComboBox>(b, c);
}
std::unique_ptr<ui::Peer> MakePageControlPeer(Win32Backend& b, Control& c) {
  return MakePeer<PageControlPeer, PageControl>(b, c);
}
std::unique_ptr<ui::Peer> MakeEditPeer(Win32Backend& b, Control& c) {
  return MakePeer<EditPeer, Edit>(b, c);
}
std::unique_ptr<ui::Peer> MakeUpDownPeer(Win32Backend& b, Control& c) {
  return MakePeer<UpDownPeer, UpDown>(b, c);
}

}  // namespace ui::win32
