#pragma once
// The standard controls the forms are built from. Each keeps its state and raises its events by
// the form library's rules:
//  - TrackBar: Position set from code (or by a range change) is clamped, and OnChange fires only
//    when the position really changes; the user goes through UserSetPosition, same rule.
//  - CheckBox / RadioGroup: Checked / ItemIndex set from code fire OnClick as a user click does,
//    when the state changes.
//  - ComboBox: ItemIndex from code is silent; OnChange fires on every user pick (UserSelect).
//  - CheckListBox: SetChecked from code is silent; OnClickCheck fires when the user toggles a mark.
//  - StringGrid: OnClick after every cell click (also on the current cell) and after every keyboard
//    move of the current cell; Col/Row set from code are silent.
//  - Edit: OnChange whenever its text changes, from code too (so an associated UpDown drives it).
#include <string>
#include <string_view>
#include <vector>

#include "ui/bitmap.h"
#include "ui/control.h"

namespace ui {

class Panel : public Control {
 public:
  explicit Panel(Control* parent);
  ControlKind Kind() const override { return ControlKind::Panel; }

  BevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(BevelCut v);
  BevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(BevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  ui::BorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(ui::BorderStyle v);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);

 private:
  BevelCut bevelOuter_ = bvRaised;
  BevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  ui::BorderStyle borderStyle_ = bsNone;
  bool showCaption_ = true;
};

class Bevel : public Control {
 public:
  explicit Bevel(Control* parent);
  ControlKind Kind() const override { return ControlKind::Bevel; }
  BevelShape Shape() const { return shape_; }
  void SetShape(BevelShape v);
  BevelStyle Style() const { return style_; }
  void SetStyle(BevelStyle v);

 private:
  BevelShape shape_ = bsBox;
  BevelStyle style_ = bsLowered;
};

class GroupBox : public Control {
 public:
  explicit GroupBox(Control* parent);
  ControlKind Kind() const override { return ControlKind::GroupBox; }
};

class TabSheet;

class PageControl : public Control {
 public:
  explicit PageControl(Control* parent);
  ControlKind Kind() const override { return ControlKind::PageControl; }

  int PageCount() const { return int(pages_.size()); }
  TabSheet* Page(int index) const;  // null outside 0..PageCount-1
  TabSheet* ActivePage() const { return active_; }
  // Silent, as from code; a sheet of another page control is refused.
  void SetActivePage(TabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);  // -1 or out of range: no page active
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  // The area the sheets fill, in this control's client coordinates (the peer may refine it).
  Rect DisplayRect() const { return displayRect_; }
  void SetDisplayRect(const Rect& r);

  // The user picked a tab: the page becomes active and OnChange fires.
  void UserSelectPage(int index);

  NotifyEvent OnChange;

 private:
  friend class TabSheet;
  void AddPage(TabSheet* page);
  void RemovePage(TabSheet* page);
  void BoundsChanged() override;
  void LayoutPages();
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
  bool multiLine_ = false;
  Rect displayRect_{4, 24, 4, 24};
  bool displayRectSet_ = false;
};

class TabSheet : public Control {
 public:
  explicit TabSheet(PageControl* pageControl);
  ~TabSheet() override;
  ControlKind Kind() const override { return ControlKind::TabSheet; }
  PageControl* Owner() const { return pageControl_; }
  int PageIndex() const;
  bool Showing() const override;

 private:
  friend class PageControl;
  PageControl* pageControl_;
};

class TrackBar : public Control {
 public:
  explicit TrackBar(Control* parent);
  ControlKind Kind() const override { return ControlKind::TrackBar; }

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // A range change clamps the position (OnChange fires if that moves it); Max below Min is
  // raised to Min.
  void SetMin(int v);
  void SetMax(int v);
  void SetRange(int min, int max);
  void SetPosition(int v);
  ui::Orientation Orientation() const { return orientation_; }
  void SetOrientation(ui::Orientation v);
  int Frequency() const { return frequency_; }
  void SetFrequency(int v);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int v);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int v);

  void UserSetPosition(int v);

  NotifyEvent OnChange;

 private:
  void Move(int v);
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  ui::Orientation orientation_ = trHorizontal;
  int frequency_ = 1;
  int lineSize_ = 1;
  int pageSize_ = 2;
};

// Items with texts; shared by the list controls.
class ItemList {
 public:
  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return int(items_.size()); }
  // The item's text; empty outside the list.
  std::string Item(int index) const;

 protected:
  std::vector<std::string> items_;
};

class CheckListBox : public Control, public ItemList {
 public:
  explicit CheckListBox(Control* parent);
  ControlKind Kind() const override { return ControlKind::CheckListBox; }

  void SetItems(std::vector<std::string> items);  // all unchecked
  void AddItem(std::string_view text);
  void Clear();
  bool Checked(int index) const;             // false outside the list
  void SetChecked(int index, bool checked);  // silent; ignored outside the list
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);  // silent; -1 or out of range: none
  int Columns() const { return columns_; }
  void SetColumns(int v);
  ui::BorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(ui::BorderStyle v);

  // The user toggled the item's check mark: OnClickCheck fires. False (nothing happens) outside
  // the list.
  bool UserToggle(int index);

  // Each item begins with its check mark, a square of kMarkSize pixels kMarkInset from the
  // item's left edge; the text starts kMarkWidth pixels in. A press in that strip toggles the
  // mark, one on the text only selects the item.
  static constexpr int kMarkSize = 13;
  static constexpr int kMarkInset = 2;
  static constexpr int kMarkWidth = kMarkInset + kMarkSize + 3;
  // Whether a press `x` pixels from the item's left edge lands on the mark.
  static constexpr bool OnMark(int x) { return x >= 0 && x < kMarkWidth; }
  // The user clicked the item's text: it becomes the selected item and OnClick fires.
  bool UserClickItem(int index);

  NotifyEvent OnClickCheck;
  NotifyEvent OnClick;

 private:
  std::vector<bool> checked_;
  int itemIndex_ = -1;
  int columns_ = 0;
  ui::BorderStyle borderStyle_ = bsSingle;
};

class RadioGroup : public Control, public ItemList {
 public:
  explicit RadioGroup(Control* parent);
  ControlKind Kind() const override { return ControlKind::RadioGroup; }

  void SetItems(std::vector<std::string> items);  // selection cleared to -1 (silent)
  void AddItem(std::string_view text);
  int ItemIndex() const { return itemIndex_; }
  // Clamped to -1..Count-1; OnClick fires when the selection changes.
  void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int v);

  // The user clicked the item's radio button; same rule as SetItemIndex.
  void UserSelect(int index);

  NotifyEvent OnClick;

 private:
  int itemIndex_ = -1;
  int columns_ = 1;
};

class CheckBox : public Control {
 public:
  explicit CheckBox(Control* parent);
  ControlKind Kind() const override { return ControlKind::CheckBox; }
  bool Checked() const { return checked_; }
  // OnClick fires when the state changes.
  void SetChecked(bool v);
  // Toggles, as a click does.
  void UserClick();

  NotifyEvent OnClick;

 private:
  bool checked_ = false;
};

class Edit : public Control {
 public:
  explicit Edit(Control* parent);
  ControlKind Kind() const override { return ControlKind::Edit; }
  // OnChange fires whenever the text changes (from code too).
  void SetCaption(std::string_view text) override;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  ui::BorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(ui::BorderStyle v);
  // Typing: ignored while read-only.
  void UserSetText(std::string_view text);

  NotifyEvent OnChange;

 private:
  bool readOnly_ = false;
  ui::BorderStyle borderStyle_ = bsSingle;
};

class UpDown : public Control {
 public:
  explicit UpDown(Control* parent);
  ~UpDown() override;
  ControlKind Kind() const override { return ControlKind::UpDown; }

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Increment() const { return increment_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  void SetIncrement(int v);
  // Clamped; the associated edit's text follows.
  void SetPosition(int v);
  bool Thousands() const { return thousands_; }
  void SetThousands(bool v);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool v);
  ui::Orientation Orientation() const { return orientation_; }
  void SetOrientation(ui::Orientation v);
  // The edit whose text shows the position (null: none). Setting it writes the position into it.
  Edit* Associate() const { return associate_; }
  void SetAssociate(Edit* edit);
  // The position as text: decimal, with thousands separators only when Thousands is set.
  std::string PositionText() const;

  // The user pressed the upper (Next) or lower (Prev) half: the position, re-read first from the
  // associated edit when its text is a number, moves by Increment within the range (wrapping if
  // Wrap), then OnClick fires.
  void UserClick(UpDownButton button);

  UpDownClickEvent OnClick;

 private:
  void Move(int v);
  int min_ = 0;
  int max_ = 100;
  int increment_ = 1;
  int position_ = 0;
  bool thousands_ = true;
  bool wrap_ = false;
  ui::Orientation orientation_ = udVertical;
  Edit* associate_ = nullptr;
};

class ComboBox : public Control, public ItemList {
 public:
  explicit ComboBox(Control* parent);
  ControlKind Kind() const override { return ControlKind::ComboBox; }

  void SetItems(std::vector<std::string> items);  // selection cleared
  void AddItem(std::string_view text);
  int ItemIndex() const { return itemIndex_; }
  // Silent; -1 or out of range: nothing selected. Text follows the selection.
  void SetItemIndex(int index);
  ui::ComboStyle Style() const { return style_; }
  void SetStyle(ui::ComboStyle v);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int v);

  // The user picked an item: it becomes selected and OnChange fires (also when it already was).
  // Out of range: nothing happens.
  void UserSelect(int index);

  NotifyEvent OnChange;

 private:
  int itemIndex_ = -1;
  ui::ComboStyle style_ = csDropDown;
  int dropDownCount_ = 8;
};

// Grid options, a bit set.
using GridOptions = unsigned;
inline constexpr GridOptions goFixedVertLine = 1;
inline constexpr GridOptions goFixedHorzLine = 2;
inline constexpr GridOptions goVertLine = 4;
inline constexpr GridOptions goHorzLine = 8;
inline constexpr GridOptions goRangeSelect = 16;
inline constexpr GridOptions goDrawFocusSelected = 32;
inline constexpr GridOptions goEditing = 64;
inline constexpr GridOptions goThumbTracking = 128;

class StringGrid : public Control {
 public:
  explicit StringGrid(Control* parent);
  ControlKind Kind() const override { return ControlKind::StringGrid; }

  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  // Cells that stay keep their texts; the current cell and TopRow are kept inside.
  void SetColCount(int v);
  void SetRowCount(int v);
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }
  void SetFixedCols(int v);
  void SetFixedRows(int v);

  // The cell's text; empty outside the grid.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string_view text);  // ignored outside the grid

  int Col() const { return col_; }
  int Row() const { return row_; }
  // Silent; clamped into the non-fixed cells; scrolls the row into view.
  void SetCol(int v);
  void SetRow(int v);

  int DefaultColWidth() const { return defaultColWidth_; }
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultColWidth(int v);   // resets every column width
  void SetDefaultRowHeight(int v);  // resets every row height
  int ColWidth(int col) const;
  int RowHeight(int row) const;
  void SetColWidth(int col, int width);
  void SetRowHeight(int row, int height);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int v);
  GridOptions Options() const { return options_; }
  void SetOptions(GridOptions v);
  ui::BorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(ui::BorderStyle v);
  ui::ScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(ui::ScrollStyle v);

  int TopRow() const { return topRow_; }
  void SetTopRow(int v);  // clamped so the last page stays full
  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int v);
  // Rows that fit wholly in the client height below TopRow (at least 1).
  int VisibleRowCount() const;
  int VisibleColCount() const;
  // The cell at a point in client coordinates, honouring the scroll position; false outside cells.
  bool CellAt(int x, int y, int& col, int& row) const;
  // Where a cell lies in client coordinates (empty when scrolled out of view).
  Rect CellRect(int col, int row) const;

  // A click on a cell: it becomes current (scrolled into view), then OnClick fires, also when it
  // was current already. Fixed or outside cells: nothing.
  void UserClickCell(int col, int row);
  // Arrow keys, Home/End (first/last column; with ssCtrl the first/last cell), PageUp/PageDown:
  // when the current cell moves, it is scrolled into view and OnClick fires. True if it moved.
  bool UserKey(Key key, ShiftState shift = 0);
  // The scroll bar moved: TopRow changes, nothing fires.
  void UserScroll(int topRow);

  NotifyEvent OnClick;

 private:
  void Resize();
  void ScrollIntoView();
  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 0;
  int fixedRows_ = 0;
  std::vector<std::string> cells_;  // row-major, rowCount_ x colCount_
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int col_ = 0;
  int row_ = 0;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  int gridLineWidth_ = 1;
  GridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
  ui::BorderStyle borderStyle_ = bsSingle;
  ui::ScrollStyle scrollBars_ = ssBoth;
  int topRow_ = 0;
  int leftCol_ = 0;
};

class Label : public Control {
 public:
  explicit Label(Control* parent);
  ControlKind Kind() const override { return ControlKind::Label; }
  ui::Alignment Alignment() const { return alignment_; }
  void SetAlignment(ui::Alignment v);
  // The peer sizes an auto-sized label to its text; the model keeps the width it is given.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);

  void UserClick();

  NotifyEvent OnClick;

 private:
  ui::Alignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
};

class SpeedButton : public Control {
 public:
  explicit SpeedButton(Control* parent);
  ControlKind Kind() const override { return ControlKind::SpeedButton; }
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  void UserClick();

  NotifyEvent OnClick;

 private:
  bool flat_ = false;
};

class Button : public Control {
 public:
  explicit Button(Control* parent);
  ControlKind Kind() const override { return ControlKind::Button; }
  // Pressed by Enter when no other button has the focus.
  bool Default() const { return default_; }
  void SetDefault(bool v);
  // Pressed by Esc.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v);
  // Given to the form when the button is clicked (before OnClick), ending a modal showing.
  ui::ModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(ui::ModalResult v);
  // Sets the form's modal result (when not mrNone), then fires OnClick.
  void UserClick();

  NotifyEvent OnClick;

 private:
  friend class Form;
  void Click();
  bool default_ = false;
  bool cancel_ = false;
  ui::ModalResult modalResult_ = mrNone;
};

// A picture control: keeps its own bitmap and repaints it whenever needed.
class Image : public Control {
 public:
  explicit Image(Control* parent);
  ControlKind Kind() const override { return ControlKind::Image; }
  // The picture; empty (0 x 0) until something is drawn or assigned.
  const Bitmap& Picture() const { return picture_; }
  bool HasPicture() const { return !picture_.IsEmpty(); }
  // The picture's canvas; the picture is created at the control's size (white) the first time.
  // What is drawn is repainted on the control.
  ui::Canvas& Canvas();
  void SetPicture(const Bitmap& bitmap);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);

  NotifyEvent OnClick;
  void UserClick();

 private:
  void EnsurePicture();
  Bitmap picture_;
  bool stretch_ = false;
  bool center_ = false;
};

}  // namespace ui
