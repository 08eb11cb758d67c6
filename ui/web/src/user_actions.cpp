/*
 * Turns user actions described in JSON into calls on the controls of a running application.
 * ApplyActions first has Check turn each entry into an Action, and the first refusal ends the
 * batch before any control is touched. Only then does it hand the actions one by one to Apply
 * through the application's Dispatch. Because a handler may close windows or change lists, later
 * entries go through Check again just before they run. Apply tests no arguments itself, so its
 * switch has to stay in step with the one in Check.
 */
#include "ui/web/user_actions.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"
#include "ui/skin.h"
#include "ui/web/form_json.h"

namespace ui::web {
namespace {

using nlohmann::json;

// A refusal; the message says what is wrong with the action.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Filled by Check and read by Apply. Which fields count depends on the control's kind and the
// verb; the rest keep their defaults. The two pointers are borrowed from the application and may
// dangle once another action has run.
struct Action {
  Form* TheForm = nullptr;
  Control* Target = nullptr;
  std::string Verb;
  int Index = -1;
  int Col = -1, Row = -1;
  int Value = 0;
  bool Flag = false;
  std::string Text;
  MouseButton Button = MouseButton::Left;
  ShiftState Shift = 0;
  int X = 0, Y = 0;
  UpDownButton Half = UpDownButton::Next;
  Key KeyPressed = Key::Left;
};

// Searches depth first, starting with the root itself, so a form's own name finds the form. With
// duplicate names the first match in child order wins; null means no match.
Control* FindByName(Control& root, const std::string& name) {
  if (root.Name() == name) return &root;
  for (Control* child : root.Children())
    if (Control* found = FindByName(*child, name)) return found;
  return nullptr;
}

// The result refers into `a` and must not outlive it. A key that is present with a null value
// passes here and is left to the caller's type test.
const json& Field(const json& a, const char* key, const std::string& who) {
  if (!a.contains(key)) throw Refused(who + ": \"" + key + "\" is missing");
  return a.at(key);
}

int WholeNumber(const json& a, const char* key, const std::string& who) {
  const json& v = Field(a, key, who);
  // The range is tested on the wide type before narrowing, so 3000000000 is refused instead of
  // wrapping to a negative int. A number written as 3.0 is a float to the JSON library and is
  // refused too.
  if (!v.is_number_integer() || v.get<long long>() < INT32_MIN || v.get<long long>() > INT32_MAX)
    throw Refused(who + ": \"" + key + "\" wants a whole number");
  return v.get<int>();
}

// There is no conversion: 0, 1 and "true" are refused.
bool Boolean(const json& a, const char* key, const std::string& who) {
  const json& v = Field(a, key, who);
  if (!v.is_boolean()) throw Refused(who + ": \"" + key + "\" wants true or false");
  return v.get<bool>();
}

// Indexes start at zero and `count` is exclusive: with 3 items, 0 to 2 pass and 3 is refused. An
// empty list refuses every index.
int IndexIn(const json& a, int count, const std::string& who) {
  const int i = WholeNumber(a, "index", who);
  if (i < 0 || i >= count)
    throw Refused(who + ": item " + std::to_string(i) + " does not exist (items 0.." +
                  std::to_string(count - 1) + ")");
  return i;
}

// Without the key no modifier is held. Otherwise the names are combined by OR, so ["shift",
// "ctrl"] gives ssShift | ssCtrl and a repeated name changes nothing.
ShiftState ShiftOf(const json& a, const std::string& who) {
  if (!a.contains("shift")) return 0;
  const json& list = a.at("shift");
  if (!list.is_array()) throw Refused(who + ": \"shift\" wants a list");
  static const std::pair<const char*, ShiftState> names[] = {
      {"shift", ssShift}, {"alt", ssAlt},       {"ctrl", ssCtrl},    {"left", ssLeft},
      {"right", ssRight}, {"middle", ssMiddle}, {"double", ssDouble}};
  ShiftState s = 0;
  for (const json& item : list) {
    // An item that is not a string matches no name and so ends in the same refusal as an unknown
    // word.
    bool known = false;
    for (const auto& [name, bit] : names)
      if (item.is_string() && item.get<std::string>() == name) {
        s |= bit;
        known = true;
      }
    if (!known) throw Refused(who + ": unknown shift state " + item.dump());
  }
  return s;
}

// Visible itself and every parent up to the form (an inactive page still counts as shown: the
// page's tabs reach it).
bool Shown(const Control& c) {
  for (const Control* p = &c; p != nullptr; p = p->Parent())
    if (!p->Visible()) return false;
  return true;
}

// Resolves and tests one action without performing it, and throws at the first thing wrong. The
// order is window, control, visibility, input, verb and then the arguments, so the message names
// the outermost obstacle.
Action Check(Application& app, const json& a) {
  if (!a.is_object()) throw Refused("an action is an object");
  if (!a.contains("form") || !a.at("form").is_string()) throw Refused("\"form\" is missing");
  const std::string formName = a.at("form").get<std::string>();
  Action act;
  // Hidden and destroyed forms are passed over. The loop does not stop at a match, so of several
  // open windows with one name the last in the list is taken.
  for (Form* f : app.Forms())
    if (f->Name() == formName && f->Visible() && !f->Destroyed()) act.TheForm = f;
  if (act.TheForm == nullptr) throw Refused("no window " + formName + " is open");
  // Without "control" the form's own name is looked up, which makes the form itself the target.
  std::string controlName = formName;
  if (a.contains("control")) {
    if (!a.at("control").is_string()) throw Refused("\"control\" wants a name");
    controlName = a.at("control").get<std::string>();
  }
  act.Target = FindByName(*act.TheForm, controlName);
  if (act.Target == nullptr) throw Refused(formName + " has no control " + controlName);
  const std::string& who = controlName;
  if (!Shown(*act.Target)) throw Refused(who + " is hidden");
  if (!act.Target->AcceptsInput())
    throw Refused(who + " takes no input now (it is disabled, or its window waits for a dialog)");
  if (!a.contains("action") || !a.at("action").is_string())
    throw Refused(who + ": \"action\" is missing");
  act.Verb = a.at("action").get<std::string>();
  const std::string& verb = act.Verb;
  Control& c = *act.Target;
  // Builds the exception but leaves the throw to the caller, so each case visibly ends there.
  auto wrongVerb = [&] {
    return Refused(who + " (" + KindName(c.Kind()) + ") has no action \"" + verb + "\"");
  };

  switch (c.Kind()) {
    case ControlKind::TrackBar:
    case ControlKind::SkinSlider: {
      if (verb != "position") throw wrongVerb();
      int min = 0, max = 0;
      // The two kinds are separate classes with differently named limits, so the cast has to
      // follow the kind.
      if (c.Kind() == ControlKind::TrackBar) {
        min = static_cast<TrackBar&>(c).Min();
        max = static_cast<TrackBar&>(c).Max();
      } else {
        min = static_cast<SkinSlider&>(c).MinValue();
        max = static_cast<SkinSlider&>(c).MaxValue();
      }
      act.Value = WholeNumber(a, "value", who);
      // Both ends are allowed and nothing is clamped: with limits 0..100, a value of 100 passes
      // and 101 is refused.
      if (act.Value < min || act.Value > max)
        throw Refused(who + ": position " + std::to_string(act.Value) + " is outside " +
                      std::to_string(min) + ".." + std::to_string(max));
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::SkinCheckBox:
      // "check" names the state wanted and needs a value; "click" takes none.
      if (verb == "check")
        act.Flag = Boolean(a, "value", who);
      else if (verb != "click")
        throw wrongVerb();
      break;
    case ControlKind::RadioGroup:
      if (verb != "select") throw wrongVerb();
      act.Index = IndexIn(a, static_cast<RadioGroup&>(c).Count(), who);
      break;
    case ControlKind::ComboBox:
      if (verb != "select") throw wrongVerb();
      act.Index = IndexIn(a, static_cast<ComboBox&>(c).Count(), who);
      break;
    case ControlKind::CheckListBox:
      if (verb != "toggle" && verb != "check" && verb != "select") throw wrongVerb();
      act.Index = IndexIn(a, static_cast<CheckListBox&>(c).Count(), who);
      // All three verbs need an item, but only "check" also says which state it should end in.
      if (verb == "check") act.Flag = Boolean(a, "value", who);
      break;
    case ControlKind::StringGrid: {
      auto& g = static_cast<StringGrid&>(c);
      if (verb == "click") {
        act.Col = WholeNumber(a, "col", who);
        act.Row = WholeNumber(a, "row", who);
        // Fixed rows and columns are headings and take no clicks. With 1 fixed column out of 4,
        // columns 1 to 3 are accepted.
        if (act.Col < g.FixedCols() || act.Col >= g.ColCount() || act.Row < g.FixedRows() ||
            act.Row >= g.RowCount())
          throw Refused(who + ": cell (" + std::to_string(act.Col) + ", " +
                        std::to_string(act.Row) + ") is not a cell that takes clicks (columns " +
                        std::to_string(g.FixedCols()) + ".." + std::to_string(g.ColCount() - 1) +
                        ", rows " + std::to_string(g.FixedRows()) + ".." +
                        std::to_string(g.RowCount() - 1) + ")");
      } else if (verb == "key") {
        static const std::pair<const char*, Key> keys[] = {
            {"left", Key::Left},     {"right", Key::Right},      {"up", Key::Up},
            {"down", Key::Down},     {"home", Key::Home},        {"end", Key::End},
            {"pageUp", Key::PageUp}, {"pageDown", Key::PageDown}};
        const json& k = Field(a, "key", who);
        bool known = false;
        for (const auto& [name, key] : keys)
          if (k.is_string() && k.get<std::string>() == name) {
            act.KeyPressed = key;
            known = true;
          }
        if (!known) throw Refused(who + ": unknown key " + k.dump());
        act.Shift = ShiftOf(a, who);
      } else {
        throw wrongVerb();
      }
      break;
    }
    case ControlKind::UpDown: {
      if (verb != "click") throw wrongVerb();
      const json& b = Field(a, "button", who);
      // Comparing JSON with a literal is false for any other type, so a number here falls through
      // to the refusal.
      if (b == "up")
        act.Half = UpDownButton::Next;
      else if (b == "down")
        act.Half = UpDownButton::Prev;
      else
        throw Refused(who + ": \"button\" is \"up\" or \"down\"");
      break;
    }
    case ControlKind::Edit: {
      if (verb != "text") throw wrongVerb();
      const json& v = Field(a, "value", who);
      if (!v.is_string()) throw Refused(who + ": \"value\" wants text");
      // A read-only field is refused here because Apply sets the text without asking.
      if (static_cast<Edit&>(c).ReadOnly()) throw Refused(who + " is read-only");
      act.Text = v.get<std::string>();
      break;
    }
    case ControlKind::Label:
    case ControlKind::SkinLabel:
    case ControlKind::SpeedButton:
    case ControlKind::Button:
    case ControlKind::Image:
      if (verb != "click") throw wrongVerb();
      break;
    case ControlKind::PageControl:
      if (verb != "page") throw wrongVerb();
      act.Index = IndexIn(a, static_cast<PageControl&>(c).PageCount(), who);
      break;
    case ControlKind::Form:
      if (verb == "mouseDown" || verb == "mouseUp" || verb == "mouseMove") {
        act.X = WholeNumber(a, "x", who);
        act.Y = WholeNumber(a, "y", who);
        act.Shift = ShiftOf(a, who);
        // Only a press or release has a button of its own; a move can still name held buttons
        // through "shift".
        if (verb != "mouseMove") {
          // A missing button means left. A value that is not a string makes the JSON library
          // throw, which ApplyActions catches like a refusal.
          const std::string b = a.value("button", std::string("left"));
          if (b == "left")
            act.Button = MouseButton::Left;
          else if (b == "right")
            act.Button = MouseButton::Right;
          else if (b == "middle")
            act.Button = MouseButton::Middle;
          else
            throw Refused(who + ": \"button\" is \"left\", \"right\" or \"middle\"");
        }
      } else if (verb != "close" && verb != "enter" && verb != "escape") {
        throw wrongVerb();
      }
      break;
    // Kinds without a case above accept no verb at all.
    default: throw wrongVerb();
  }
  return act;
}

// Performs an action through the controls' User methods. The target must still exist and the
// indexes still fit, so call it only with a fresh result of Check.
void Apply(const Action& act) {
  Control& c = *act.Target;
  const std::string& verb = act.Verb;
  switch (c.Kind()) {
    case ControlKind::TrackBar: static_cast<TrackBar&>(c).UserSetPosition(act.Value); break;
    case ControlKind::SkinSlider: static_cast<SkinSlider&>(c).UserSetValue(act.Value); break;
    case ControlKind::CheckBox: {
      auto& b = static_cast<CheckBox&>(c);
      // "check" clicks only when the state differs: asking for true on a box already checked does
      // nothing, while "click" acts regardless.
      if (verb == "click" || b.Checked() != act.Flag) b.UserClick();
      break;
    }
    case ControlKind::SkinCheckBox: {
      auto& b = static_cast<SkinCheckBox&>(c);
      if (verb == "click" || b.Checked() != act.Flag) b.UserClick();
      break;
    }
    case ControlKind::RadioGroup: static_cast<RadioGroup&>(c).UserSelect(act.Index); break;
    case ControlKind::ComboBox: static_cast<ComboBox&>(c).UserSelect(act.Index); break;
    case ControlKind::CheckListBox: {
      auto& l = static_cast<CheckListBox&>(c);
      // "select" clicks the item itself. "toggle" flips its check mark, and "check" does so only
      // when the mark differs from the value asked for.
      if (verb == "select")
        l.UserClickItem(act.Index);
      else if (verb == "toggle" || l.Checked(act.Index) != act.Flag)
        l.UserToggle(act.Index);
      break;
    }
    case ControlKind::StringGrid: {
      auto& g = static_cast<StringGrid&>(c);
      if (verb == "click")
        g.UserClickCell(act.Col, act.Row);
      else
        g.UserKey(act.KeyPressed, act.Shift);
      break;
    }
    case ControlKind::UpDown: static_cast<UpDown&>(c).UserClick(act.Half); break;
    case ControlKind::Edit: static_cast<Edit&>(c).UserSetText(act.Text); break;
    case ControlKind::Label:
    case ControlKind::SkinLabel: static_cast<Label&>(c).UserClick(); break;
    case ControlKind::SpeedButton: static_cast<SpeedButton&>(c).UserClick(); break;
    case ControlKind::Button: static_cast<Button&>(c).UserClick(); break;
    case ControlKind::Image: static_cast<Image&>(c).UserClick(); break;
    case ControlKind::PageControl: static_cast<PageControl&>(c).UserSelectPage(act.Index); break;
    case ControlKind::Form: {
      Form& f = *act.TheForm;
      if (verb == "mouseDown")
        f.UserMouseDown(act.Button, act.Shift, act.X, act.Y);
      else if (verb == "mouseUp")
        f.UserMouseUp(act.Button, act.Shift, act.X, act.Y);
      else if (verb == "mouseMove")
        f.UserMouseMove(act.Shift, act.X, act.Y);
      else if (verb == "close")
        f.UserClose();
      else if (verb == "enter")
        f.UserPressEnter();
      else
        f.UserPressEscape();
      break;
    }
    default: break;
  }
}

}  // namespace

// Takes a list of actions or a single one. An empty list is accepted and applies nothing.
ActionsResult ApplyActions(Application& app, const json& actions,
                           const std::function<void()>& accepted) {
  ActionsResult result;
  std::vector<Action> checked;
  const bool list = actions.is_array();
  const std::size_t n = list ? actions.size() : 1;
  for (std::size_t i = 0; i < n; ++i) {
    try {
      checked.push_back(Check(app, list ? actions[i] : actions));
    } catch (const std::exception& e) {
      // Positions in messages count from 1, so a fault in the first entry reads "action 1: ...". A
      // single action gets no such prefix.
      result.Error = list ? "action " + std::to_string(i + 1) + ": " + e.what() : e.what();
      return result;
    }
  }
  // Ok means that the whole batch passed its checks. It stays set even if a later action is
  // skipped below.
  result.Ok = true;
  // Called after the last check and before the first action, so the caller learns of the
  // acceptance before any handler runs.
  if (accepted) accepted();
  // A control an earlier action destroyed (a dialog closed by its button) is looked up again.
  for (std::size_t i = 0; i < checked.size(); ++i) {
    // No action has run before the first one, so its check above still stands.
    if (i > 0) {
      try {
        // Besides finding the control anew, this repeats the range tests, since an earlier action
        // may have shortened a list or disabled the control.
        checked[i] = Check(app, list ? actions[i] : actions);
      } catch (const std::exception&) {
        continue;  // the earlier action took it away; the window would not have it either
      }
    }
    // The lambda borrows `checked` and `i`, so it depends on Dispatch running it before returning.
    app.Dispatch([&] { Apply(checked[i]); });
  }
  return result;
}

}  // namespace ui::web
