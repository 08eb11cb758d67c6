/*
 * Turns the forms on show into a JSON tree. DescribeForms picks the forms and calls
 * DescribeControl on each, which writes the common fields, lets DescribeKind add those of the
 * control's kind, and then recurses into the children. Colours are resolved through the backend's
 * system table, handed down the whole way. The model is only read, so the result is a snapshot of
 * the moment of the call.
 */
#include "ui/web/form_json.h"

#include <cstdio>

#include "ui/controls.h"
#include "ui/form.h"
#include "ui/skin.h"

namespace ui::web {
namespace {

using nlohmann::json;

const char* OrientationName(Orientation o) {
  return o == Orientation::Vertical ? "vertical" : "horizontal";
}

// Anything other than right or centre is reported as left.
const char* AlignmentName(Alignment a) {
  switch (a) {
    case Alignment::RightJustify: return "right";
    case Alignment::Center: return "center";
    default: return "left";
  }
}

json Items(const ItemList& list) { return json(list.Items()); }

// Adds its fields to the same object as the common ones, so a new field must not reuse a name such
// as "left" or "caption". The static casts rely on Kind() matching the real class. Kinds without a
// case, such as Panel and GroupBox, add nothing.
void DescribeKind(const Control& c, json& j) {
  switch (c.Kind()) {
    case ControlKind::TrackBar: {
      const auto& t = static_cast<const TrackBar&>(c);
      j["min"] = t.Min();
      j["max"] = t.Max();
      j["position"] = t.Position();
      j["orientation"] = OrientationName(t.Orientation());
      break;
    }
    case ControlKind::CheckListBox: {
      const auto& l = static_cast<const CheckListBox&>(c);
      j["items"] = Items(l);
      json checked = json::array();
      // One flag per item in item order, so "checked" and "items" share their indexes.
      for (int i = 0; i < l.Count(); ++i) checked.push_back(l.Checked(i));
      j["checked"] = checked;
      j["itemIndex"] = l.ItemIndex();
      j["columns"] = l.Columns();
      break;
    }
    case ControlKind::RadioGroup: {
      const auto& r = static_cast<const RadioGroup&>(c);
      j["items"] = Items(r);
      j["itemIndex"] = r.ItemIndex();
      j["columns"] = r.Columns();
      break;
    }
    case ControlKind::CheckBox: j["checked"] = static_cast<const CheckBox&>(c).Checked(); break;
    case ControlKind::Edit: j["readOnly"] = static_cast<const Edit&>(c).ReadOnly(); break;
    case ControlKind::UpDown: {
      const auto& u = static_cast<const UpDown&>(c);
      j["min"] = u.Min();
      j["max"] = u.Max();
      j["increment"] = u.Increment();
      j["position"] = u.Position();
      j["orientation"] = OrientationName(u.Orientation());
      // The associated control is given by name, with an empty string when there is none.
      j["associate"] = u.Associate() != nullptr ? u.Associate()->Name() : std::string();
      break;
    }
    case ControlKind::ComboBox: {
      const auto& b = static_cast<const ComboBox&>(c);
      j["items"] = Items(b);
      j["itemIndex"] = b.ItemIndex();
      break;
    }
    case ControlKind::StringGrid: {
      const auto& g = static_cast<const StringGrid&>(c);
      j["colCount"] = g.ColCount();
      j["rowCount"] = g.RowCount();
      j["fixedCols"] = g.FixedCols();
      j["fixedRows"] = g.FixedRows();
      j["col"] = g.Col();
      j["row"] = g.Row();
      json widths = json::array(), heights = json::array(), cells = json::array();
      for (int col = 0; col < g.ColCount(); ++col) widths.push_back(g.ColWidth(col));
      for (int row = 0; row < g.RowCount(); ++row) {
        heights.push_back(g.RowHeight(row));
        // Each row becomes an array of its own, so the reader addresses a cell as cells[row][col],
        // the reverse of the argument order of Cell. Fixed rows and columns are included.
        json line = json::array();
        for (int col = 0; col < g.ColCount(); ++col) line.push_back(g.Cell(col, row));
        cells.push_back(std::move(line));
      }
      j["colWidths"] = std::move(widths);
      j["rowHeights"] = std::move(heights);
      j["cells"] = std::move(cells);
      // True when a handler is assigned at this moment, so a page can tell which controls react to
      // a click.
      j["clickable"] = bool(g.OnClick);
      break;
    }
    case ControlKind::Label:
    // SkinLabel derives from Label, so one cast serves both kinds.
    case ControlKind::SkinLabel: {
      const auto& l = static_cast<const Label&>(c);
      j["alignment"] = AlignmentName(l.Alignment());
      j["clickable"] = bool(l.OnClick);
      break;
    }
    case ControlKind::PageControl: {
      const auto& p = static_cast<const PageControl&>(c);
      json pages = json::array();
      for (int i = 0; i < p.PageCount(); ++i) pages.push_back(p.Page(i)->Name());
      j["pages"] = std::move(pages);
      j["activePage"] = p.ActivePageIndex();
      const Rect r = p.DisplayRect();
      // Four edges in the order left, top, right, bottom, unlike the control's own bounds, which
      // are given as position and size.
      j["displayRect"] = {r.Left, r.Top, r.Right, r.Bottom};
      break;
    }
    case ControlKind::TabSheet: j["pageIndex"] = static_cast<const TabSheet&>(c).PageIndex(); break;
    case ControlKind::Image: {
      const auto& i = static_cast<const Image&>(c);
      j["hasPicture"] = i.HasPicture();
      j["clickable"] = bool(i.OnClick);
      break;
    }
    case ControlKind::SpeedButton: j["flat"] = static_cast<const SpeedButton&>(c).Flat(); break;
    case ControlKind::Button: {
      const auto& b = static_cast<const Button&>(c);
      j["default"] = b.Default();
      j["cancel"] = b.Cancel();
      break;
    }
    case ControlKind::Bevel: {
      const auto& b = static_cast<const Bevel&>(c);
      // Indexed by the numeric value of the shape, so the names must stay in the order of the
      // enum, and a new shape needs its name here.
      static const char* const shapes[] = {"box",      "frame",     "topLine", "bottomLine",
                                           "leftLine", "rightLine", "spacer"};
      j["shape"] = shapes[static_cast<int>(b.Shape())];
      j["raised"] = b.Style() == BevelStyle::Raised;
      break;
    }
    case ControlKind::SkinSlider: {
      const auto& s = static_cast<const SkinSlider&>(c);
      j["min"] = s.MinValue();
      j["max"] = s.MaxValue();
      j["position"] = s.Value();
      j["orientation"] = OrientationName(s.Orientation());
      break;
    }
    case ControlKind::SkinCheckBox:
      j["checked"] = static_cast<const SkinCheckBox&>(c).Checked();
      break;
    default: break;
  }
}

}  // namespace

std::string KindName(ControlKind kind) {
  // The order must follow ControlKind, because the value is the index: 6 gives "TrackBar". A value
  // past the end gives "Control" instead of reading outside the table.
  static const char* const names[] = {
      "Form",      "Panel",        "Bevel",        "GroupBox",    "PageControl", "TabSheet",
      "TrackBar",  "CheckListBox", "RadioGroup",   "CheckBox",    "Edit",        "UpDown",
      "ComboBox",  "StringGrid",   "Label",        "SpeedButton", "Button",      "Image",
      "SkinPanel", "SkinSlider",   "SkinCheckBox", "SkinLabel"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(names) ? names[i] : "Control";
}

std::string CssColour(Colour colour, const SystemColours& table) {
  const Colour c = table.Resolve(colour);
  // Exactly room for '#', six hex digits and the closing zero. Rgb(10, 36, 106) becomes #0a246a;
  // the two-digit padding keeps small components from shortening the text.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
  return text;
}

json DescribeControl(const Control& c, const SystemColours& table) {
  json j;
  j["kind"] = KindName(c.Kind());
  j["name"] = c.Name();
  j["left"] = c.Left();
  j["top"] = c.Top();
  j["width"] = c.Width();
  j["height"] = c.Height();
  j["visible"] = c.Visible();
  j["enabled"] = c.Enabled();
  j["caption"] = c.Caption();
  j["colour"] = CssColour(c.Colour(), table);
  // A braced list of pairs that each start with a string becomes a JSON object, so "font" is an
  // object with three keys.
  j["font"] = {{"colour", CssColour(c.Font().Colour, table)},
               {"height", c.Font().Height},
               {"bold", c.Font().Bold}};
  j["cursor"] = c.Cursor();
  DescribeKind(c, j);
  json children = json::array();
  // Recurses through the whole subtree. Hidden children are included with "visible" false; only
  // whole forms are left out for not showing.
  for (const Control* child : c.Children()) children.push_back(DescribeControl(*child, table));
  j["children"] = std::move(children);
  return j;
}

json DescribeForms(const Application& app) {
  const SystemColours& table = app.GetBackend().Colours();
  json forms = json::array();
  for (const Form* form : app.Forms()) {
    // A form marked as destroyed may still be in the list, so it is skipped here along with the
    // hidden ones.
    if (!form->Visible() || form->Destroyed()) continue;
    json f = DescribeControl(*form, table);
    // These two are added after DescribeControl has returned, so they appear on the form itself
    // and not on the controls inside it.
    f["modal"] = form->Modal();
    f["disabled"] = form->DisabledByModal();
    forms.push_back(std::move(f));
  }
  // The outer braces make an object with one key. With no form showing, the result is {"forms":
  // []}, so the key is present either way.
  return json{{"forms", std::move(forms)}};
}

}  // namespace ui::web
