/*
 * Keeps a grid of text cells with fixed leading columns and rows, a current cell and a scroll
 * position. Cells lie row after row in one vector, beside a vector of column widths and one of row
 * heights. Changes of the counts go through Resize, which restores the limits on fixed cells,
 * current cell and scroll position. User clicks and keys move the current cell inside Dispatch,
 * then ScrollIntoView brings it into view and OnClick runs. CellAt and CellRect translate between
 * pixels and cells using the same scroll state.
 */
#include <algorithm>

#include "ui/controls.h"

namespace ui {

StringGrid::StringGrid(Control* parent) : Control(parent) {
  SetTabStop(true);
  SetColour(clWindow);
  Resize();
}

void StringGrid::Resize() {
  std::vector<std::string> cells(std::size_t(colCount_) * std::size_t(rowCount_));
  // The counts already hold the new size here, so the old one is read from the width and height
  // vectors, which must not be resized before the copy. Growing 3 columns to 4 moves cell (2, 1)
  // from index 1*3+2 = 5 to 1*4+2 = 6. In the constructor both vectors may still be empty, and
  // then nothing is copied.
  const int oldCols = int(colWidths_.size()), oldRows = int(rowHeights_.size());
  for (int r = 0; r < std::min(oldRows, rowCount_); ++r)
    for (int c = 0; c < std::min(oldCols, colCount_); ++c)
      cells[std::size_t(r) * colCount_ + c] = std::move(cells_[std::size_t(r) * oldCols + c]);
  cells_.swap(cells);
  colWidths_.resize(std::size_t(colCount_), defaultColWidth_);
  rowHeights_.resize(std::size_t(rowCount_), defaultRowHeight_);
  // At least one column and one row stay unfixed, which also keeps the lower bound of the clamps
  // below from passing the upper one.
  fixedCols_ = std::min(fixedCols_, colCount_ - 1);
  fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
  col_ = std::clamp(col_, fixedCols_, colCount_ - 1);
  row_ = std::clamp(row_, fixedRows_, rowCount_ - 1);
  Changed(Property::Range);
  Changed(Property::Cells);
  Changed(Property::CurrentCell);
  // Scrolling comes last because its limits are worked out from the new sizes and fixed counts.
  SetTopRow(topRow_);
  SetLeftCol(leftCol_);
}

void StringGrid::SetColCount(int v) {
  v = std::max(v, 1);
  if (v == colCount_) return;
  colCount_ = v;
  Resize();
}

void StringGrid::SetRowCount(int v) {
  v = std::max(v, 1);
  if (v == rowCount_) return;
  rowCount_ = v;
  Resize();
}

void StringGrid::SetFixedCols(int v) {
  v = std::clamp(v, 0, colCount_ - 1);
  if (v == fixedCols_) return;
  fixedCols_ = v;
  // The cells keep their places; Resize is called for its clamping, which pushes the current cell
  // and the scroll position out of the fixed area.
  Resize();
}

void StringGrid::SetFixedRows(int v) {
  v = std::clamp(v, 0, rowCount_ - 1);
  if (v == fixedRows_) return;
  fixedRows_ = v;
  Resize();
}

const std::string& StringGrid::Cell(int col, int row) const {
  // Static, so the reference returned for a position outside the grid stays valid. A reference to
  // a real cell lasts only until the next Resize.
  static const std::string empty;
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return empty;
  return cells_[std::size_t(row) * colCount_ + col];
}

void StringGrid::SetCell(int col, int row, std::string_view text) {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return;
  std::string& cell = cells_[std::size_t(row) * colCount_ + col];
  if (cell == text) return;
  cell = text;
  Changed(Property::Cells);
}

// Moves the current cell from code: it scrolls as a user's move does but does not raise OnClick.
void StringGrid::SetCol(int v) {
  v = std::clamp(v, fixedCols_, colCount_ - 1);
  if (v == col_) return;
  col_ = v;
  Changed(Property::CurrentCell);
  ScrollIntoView();
}

void StringGrid::SetRow(int v) {
  v = std::clamp(v, fixedRows_, rowCount_ - 1);
  if (v == row_) return;
  row_ = v;
  Changed(Property::CurrentCell);
  ScrollIntoView();
}

void StringGrid::SetDefaultColWidth(int v) {
  v = std::max(v, 0);
  defaultColWidth_ = v;
  // Overwrites widths set singly with SetColWidth as well; the scroll position is then clamped
  // again because its limit depends on the widths.
  colWidths_.assign(std::size_t(colCount_), v);
  Changed(Property::Cells);
  SetLeftCol(leftCol_);
}

void StringGrid::SetDefaultRowHeight(int v) {
  v = std::max(v, 0);
  defaultRowHeight_ = v;
  rowHeights_.assign(std::size_t(rowCount_), v);
  Changed(Property::Cells);
  SetTopRow(topRow_);
}

int StringGrid::ColWidth(int col) const {
  return col >= 0 && col < colCount_ ? colWidths_[std::size_t(col)] : defaultColWidth_;
}

int StringGrid::RowHeight(int row) const {
  return row >= 0 && row < rowCount_ ? rowHeights_[std::size_t(row)] : defaultRowHeight_;
}

void StringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[std::size_t(col)] = std::max(width, 0);
  Changed(Property::Cells);
}

void StringGrid::SetRowHeight(int row, int height) {
  if (row < 0 || row >= rowCount_) return;
  rowHeights_[std::size_t(row)] = std::max(height, 0);
  Changed(Property::Cells);
}

void StringGrid::SetGridLineWidth(int v) {
  v = std::max(v, 0);
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  Changed(Property::Style);
}

void StringGrid::SetOptions(GridOptions v) {
  if (v == options_) return;
  options_ = v;
  Changed(Property::Style);
}

void StringGrid::SetBorderStyle(ui::BorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  Changed(Property::Style);
}

void StringGrid::SetScrollBars(ui::ScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  Changed(Property::Style);
}

namespace {
// How many of the items first..count-1 (sizes plus a line each) fit wholly into `space`.
int Fitting(const std::vector<int>& sizes, int first, int line, int space) {
  int used = 0, n = 0;
  for (int i = first; i < int(sizes.size()); ++i) {
    used += sizes[std::size_t(i)] + line;
    // An item that fits only in part is not counted: sizes of 20 with a line of 1 in a space of 50
    // add up to 21, 42, 63, so the result is 2.
    if (used > space) break;
    ++n;
  }
  return n;
}
// Pixels taken by the fixed items, each with its grid line; callers subtract this to get the
// scrollable space.
int FixedSpan(const std::vector<int>& sizes, int fixed, int line) {
  int s = 0;
  for (int i = 0; i < fixed; ++i) s += sizes[std::size_t(i)] + line;
  return s;
}
// The largest first item that still leaves the end of the list in view.
int LastFirst(const std::vector<int>& sizes, int fixed, int line, int space) {
  int used = 0;
  int i = int(sizes.size()) - 1;
  for (; i >= fixed; --i) {
    used += sizes[std::size_t(i)] + line;
    // Adds sizes from the end backwards. Ten rows of 20 with a line of 1 in a space of 50 overflow
    // at row 7, so row 8 is the answer. The min covers a last item that is itself too big, where i
    // + 1 would lie past the end.
    if (used > space) return std::min(i + 1, int(sizes.size()) - 1);
  }
  // Everything after the fixed items fits, so there is nothing to scroll.
  return fixed;
}
int BorderOf(BorderStyle b) { return b == BorderStyle::None ? 0 : 2; }
}  // namespace

int StringGrid::VisibleRowCount() const {
  int space =
      Height() - 2 * BorderOf(borderStyle_) - FixedSpan(rowHeights_, fixedRows_, gridLineWidth_);
  // Counts whole rows from topRow_, without the fixed ones. The minimum of 1 keeps PageUp and
  // PageDown moving when not even one row fits.
  return std::max(1, Fitting(rowHeights_, topRow_, gridLineWidth_, space));
}

int StringGrid::VisibleColCount() const {
  int space =
      Width() - 2 * BorderOf(borderStyle_) - FixedSpan(colWidths_, fixedCols_, gridLineWidth_);
  return std::max(1, Fitting(colWidths_, leftCol_, gridLineWidth_, space));
}

void StringGrid::SetTopRow(int v) {
  int space =
      Height() - 2 * BorderOf(borderStyle_) - FixedSpan(rowHeights_, fixedRows_, gridLineWidth_);
  int last = LastFirst(rowHeights_, fixedRows_, gridLineWidth_, space);
  // A request past the end stops where the last row is in view, and one inside the fixed rows
  // moves to the first row after them.
  v = std::clamp(v, fixedRows_, std::max(fixedRows_, last));
  if (v == topRow_) return;
  topRow_ = v;
  Changed(Property::Scroll);
}

void StringGrid::SetLeftCol(int v) {
  int space =
      Width() - 2 * BorderOf(borderStyle_) - FixedSpan(colWidths_, fixedCols_, gridLineWidth_);
  int last = LastFirst(colWidths_, fixedCols_, gridLineWidth_, space);
  v = std::clamp(v, fixedCols_, std::max(fixedCols_, last));
  if (v == leftCol_) return;
  leftCol_ = v;
  Changed(Property::Scroll);
}

// Scrolls no further than needed to show the current cell. A cell before the first visible one
// becomes the first itself; one beyond the last visible one is reached by moving the first item
// forward.
void StringGrid::ScrollIntoView() {
  if (row_ < topRow_) {
    SetTopRow(row_);
  } else if (row_ >= topRow_ + VisibleRowCount()) {
    int top = topRow_;
    // Row heights may differ, so the number that fits is worked out afresh for each candidate top.
    // With two rows fitting, top 1 and current row 5, the loop tries 2 and 3 and stops at 4,
    // showing rows 4 and 5. It never passes row_, even if that row is taller than the space.
    while (top < row_ && row_ >= top + [&] {
      int space = Height() - 2 * BorderOf(borderStyle_) -
                  FixedSpan(rowHeights_, fixedRows_, gridLineWidth_);
      return std::max(1, Fitting(rowHeights_, top, gridLineWidth_, space));
    }())
      ++top;
    SetTopRow(top);
  }
  if (col_ < leftCol_) {
    SetLeftCol(col_);
  } else if (col_ >= leftCol_ + VisibleColCount()) {
    int left = leftCol_;
    while (left < col_ && col_ >= left + [&] {
      int space =
          Width() - 2 * BorderOf(borderStyle_) - FixedSpan(colWidths_, fixedCols_, gridLineWidth_);
      return std::max(1, Fitting(colWidths_, left, gridLineWidth_, space));
    }())
      ++left;
    SetLeftCol(left);
  }
}

// Walks the fixed items first and then those from the scroll position on, the order in which they
// lie on screen. Returns false outside the control, on the leading border or past the last item.
bool StringGrid::CellAt(int x, int y, int& col, int& row) const {
  const int border = BorderOf(borderStyle_);
  auto find = [&](int pos, const std::vector<int>& sizes, int fixed, int first, int& out) {
    int at = border;
    auto test = [&](int i) {
      // The grid line after a cell counts as part of that cell, so there are no dead pixels
      // between cells.
      int end = at + sizes[std::size_t(i)] + gridLineWidth_;
      if (pos >= at && pos < end) {
        out = i;
        return true;
      }
      at = end;
      return false;
    };
    for (int i = 0; i < fixed; ++i)
      if (test(i)) return true;
    for (int i = first; i < int(sizes.size()); ++i)
      if (test(i)) return true;
    return false;
  };
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  // Found into locals so that the caller's col and row change only when both directions hit.
  int c, r;
  if (!find(x, colWidths_, fixedCols_, leftCol_, c) ||
      !find(y, rowHeights_, fixedRows_, topRow_, r))
    return false;
  col = c;
  row = r;
  return true;
}

Rect StringGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return Rect{};
  // Cells scrolled away behind the fixed ones have no place on screen.
  if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_)) return Rect{};
  const int border = BorderOf(borderStyle_);
  auto start = [&](const std::vector<int>& sizes, int fixed, int first, int index) {
    int at = border;
    // For a fixed cell only the fixed items before it count; for others the whole fixed span is
    // added, then the items from the scroll position on.
    for (int i = 0; i < std::min(fixed, index); ++i) at += sizes[std::size_t(i)] + gridLineWidth_;
    if (index >= fixed)
      for (int i = first; i < index; ++i) at += sizes[std::size_t(i)] + gridLineWidth_;
    return at;
  };
  int x = start(colWidths_, fixedCols_, leftCol_, col),
      y = start(rowHeights_, fixedRows_, topRow_, row);
  Rect r{x, y, x + colWidths_[std::size_t(col)], y + rowHeights_[std::size_t(row)]};
  Rect visible = Intersect(r, Rect{0, 0, Width(), Height()});
  // A partly visible cell gets its full, unclipped rectangle; one wholly outside the control gets
  // an empty one. The grid line is not included, unlike in CellAt.
  return visible.IsEmpty() ? Rect{} : r;
}

void StringGrid::UserClickCell(int col, int row) {
  if (!AcceptsInput()) return;
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return;
  Dispatch([&] {
    // Both coordinates are set before one notification, where SetCol and SetRow would send two. A
    // click on the current cell still raises OnClick.
    if (col != col_ || row != row_) {
      col_ = col;
      row_ = row;
      Changed(Property::CurrentCell);
    }
    ScrollIntoView();
    if (OnClick) OnClick(*this);
  });
}

// Returns true only when the current cell moved, so an arrow key at the edge returns false and
// raises no OnClick.
bool StringGrid::UserKey(Key key, ShiftState shift) {
  if (!AcceptsInput()) return false;
  int c = col_, r = row_;
  const bool ctrl = (shift & ssCtrl) != 0;
  switch (key) {
    case Key::Left: --c; break;
    case Key::Right: ++c; break;
    case Key::Up: --r; break;
    case Key::Down: ++r; break;
    case Key::Home:
      c = fixedCols_;
      if (ctrl) r = fixedRows_;
      break;
    case Key::End:
      c = colCount_ - 1;
      if (ctrl) r = rowCount_ - 1;
      break;
    case Key::PageUp: r -= VisibleRowCount(); break;
    case Key::PageDown: r += VisibleRowCount(); break;
    default: return false;
  }
  // Steps and page jumps may overshoot; the clamp stops them at the last cell or the first unfixed
  // one.
  c = std::clamp(c, fixedCols_, colCount_ - 1);
  r = std::clamp(r, fixedRows_, rowCount_ - 1);
  if (c == col_ && r == row_) return false;
  Dispatch([&] {
    col_ = c;
    row_ = r;
    Changed(Property::CurrentCell);
    ScrollIntoView();
    if (OnClick) OnClick(*this);
  });
  return true;
}

void StringGrid::UserScroll(int topRow) {
  if (!AcceptsInput()) return;
  // Only the view moves; the current cell stays where it is, even out of sight.
  SetTopRow(topRow);
}

}  // namespace ui
