/*
 * Maps setting names such as "band1.from" to elements of registry values and converts between the
 * text a user types and the 32-bit numbers stored. A static table describes each name: its value,
 * element index, range, and the Base and Sign that turn a stored number into the shown one.
 * NamedSettings reads a value on first use into a cache keyed by value name, and showing, checking
 * and assigning work on that cache. Set applies a whole batch to the cache, checks that ranges are
 * in order, and only then writes the changed values back. Report prints the table in its own
 * order.
 */
#include "settings_names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "engine_state.h"
#include "component_id.h"
#include "registry_settings.h"
#include "silence_settings.h"

namespace kivrel::host {

namespace {

using Kind = SettingInfo::Kind;

// Folds ASCII letters only. Bytes of UTF-8 sequences lie outside 'A'..'Z' and pass through
// unchanged, so the result has the same length and does not depend on the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Accepts decimal or 0x-prefixed hexadecimal with an optional sign and requires the whole text to
// be used, so "12ms", " 5" and "" fail. *value is written only on success.
bool ParseInt(std::string_view text, int32_t* value) {
  // from_chars does not accept a leading plus sign, so it is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int base = 10;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // The size test needs at least one character after the prefix. A bare "0x" therefore stays
  // decimal and fails below, because parsing stops at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return false;
  if (negative) v = -v;
  // The check comes after the sign is applied and in 64 bits, so -2147483648 is accepted while
  // 2147483648 is refused.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Keeps empty parts: "a,,b" gives three parts and "" gives one empty part, so the result always
// has at least one element. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

// The order of rows is the order of the report, and rows of one group must stay together because
// Report prints a heading whenever the group changes. Names must be lower case, since FindSetting
// lowers only the name it is asked for.
std::vector<SettingInfo> BuildTable() {
  std::vector<SettingInfo> t;
  // The other row builders start from this one and then change the type. The returned pointer is
  // good only until the next row is added, because push_back may move the rows; finish adjusting a
  // row before building another.
  auto number = [&](std::string name, std::string group, std::string value, int32_t min,
                    int32_t max, std::string unit, std::string meaning, int32_t missing) {
    SettingInfo s;
    s.Name = std::move(name);
    s.Group = std::move(group);
    s.Value = std::move(value);
    s.Type = Kind::Number;
    s.Min = min;
    s.Max = max;
    s.Unit = std::move(unit);
    s.Meaning = std::move(meaning);
    s.Missing = missing;
    t.push_back(std::move(s));
    return &t.back();
  };
  // Min and Max are left at 0 because a choice is checked against its list of stored numbers, not
  // against a range.
  auto choice = [&](std::string name, std::string group, std::string value,
                    std::vector<SettingChoice> choices, std::string meaning, int32_t missing) {
    SettingInfo* s = number(std::move(name), std::move(group), std::move(value), 0, 0, "",
                            std::move(meaning), missing);
    s->Type = Kind::Choice;
    s->Choices = std::move(choices);
    return s;
  };
  auto onOff = [&](std::string name, std::string group, std::string value, std::string meaning,
                   bool missing) {
    SettingInfo* s = number(std::move(name), std::move(group), std::move(value), 0, 1, "",
                            std::move(meaning), missing ? 1 : 0);
    s->Type = Kind::Switch;
    return s;
  };
  // Makes the row one element of a binary array. A nonzero Elements is what tells Values to read a
  // binary value instead of a DWORD, and rows that share a value must give the same count.
  auto element = [](SettingInfo* s, int index, int elements) {
    s->Index = index;
    s->Elements = elements;
    return s;
  };

  const std::string effects = "Effects (\"Использовать эффекты\")";
  onOff("effect.level", effects, "EffectLevel",
        "\"Уровень\": a bar of lamps that grows as more of the spectrum reaches the curve",
        first_run::EffectLevel);
  onOff("effect.colour-music", effects, "EffectCMU",
        "\"ЦМУ\": each lamp lights while its frequency band is loud enough", first_run::EffectCMU);
  onOff("effect.running-fires", effects, "EffectStreamy",
        "\"Бегущие огни\": the programmed steps below, played in a loop", first_run::EffectStreamy);
  onOff("effect.inversion", effects, "EffectInversion",
        "\"Инвертирование\": the port gets the byte inverted (lamps that light on a low pin)",
        first_run::EffectInversion);
  number("hold", effects, "Duration", 0, 500, "ms",
         "\"Длительность свечения ламп\": a lamp stays lit this long after its effect lets go",
         first_run::Duration);

  const std::string level = "Level effect (page \"Уровень\")";
  choice("level.grow", level, "CE", {{"centre", 1}, {"edge", 0}},
         "\"Центр\": the bar grows symmetrically; \"Край\": from one end", first_run::CE);
  choice(
      "level.side", level, "RL", {{"right", 1}, {"left", 0}},
      "\"Справа\": from the centre out / from lamp 8; \"Слева\": from the edges in / from lamp 1",
      first_run::RL);
  choice("level.light", level, "Kivrel", {{"lit", 1}, {"shadow", 0}},
         "\"Свет\": the bar's lamps are lit; \"Тень\": the other lamps are", first_run::Kivrel);
  SettingInfo* sens =
      number("level.sensitivity", level, "Sens", 0, 100, "",
             "\"Чувствительность:\" slider; higher = fewer bins per lamp (step = 100 - position)",
             first_run::Sens);
  // With Base 100 and Sign -1 the slider runs opposite to the stored step: stored 30 shows as 100
  // - 30 = 70, and typing 70 stores -(70 - 100) = 30.
  sens->Base = 100;
  sens->Sign = -1;
  number("level.lower-limit", level, "DownLimit", 0, 100, "bins",
         "\"Нижний предел:\": full bins needed before the first lamp lights", first_run::DownLimit);

  const std::string autoCal = "Auto-calibration of the curve (\"Автонастройка\")";
  choice("auto.mode", autoCal, "UseAuto", {{"none", 0}, {"level", 1}, {"spectrum", 2}},
         "\"Нет\"; \"Уровень\": the curve moves up and down; \"Спектр\": it is replaced",
         first_run::UseAuto);
  SettingInfo* period =
      number("auto.period", autoCal, "Auto", 100, 10000, "ms",
             "\"Обновлять через, мс.\": time between calibrations", first_run::Auto);
  // Counted from Min, so 100, 200, 300 and so on are allowed, while 250 is refused because (250 -
  // 100) % 100 is 50.
  period->Step = 100;
  SettingInfo* divisor =
      number("auto.level", autoCal, "Level", 0, 19, "",
             "\"Уровень:\" slider; higher sets the calibrated curve higher (fewer lamps)",
             first_run::Level);
  // The stored number is a divisor counted down from 20: slider 0 stores 20 and slider 19 stores
  // 1, so the allowed range never stores zero.
  divisor->Base = 20;
  divisor->Sign = -1;
  onOff("auto.keep", autoCal, "Save",
        "\"Сохранять при откл.\": keep the calibrated curve when calibration is switched off",
        first_run::Save);

  const std::string cmu = "Colour music (page \"ЦМУ\")";
  // The value "CMU" holds the first bins of all bands, then the last bins of all bands. Band b
  // therefore has its ends at b - 1 and BandCount + b - 1, not side by side.
  for (int b = 1; b <= BandCount; ++b) {
    const std::string n = std::to_string(b);
    element(number("band" + n + ".from", cmu, "CMU", 0, Bins - 1, "bin",
                   "first bin of band " + n + " (bin x 38 Hz)", 0),
            b - 1, 2 * BandCount);
    element(number("band" + n + ".to", cmu, "CMU", 0, Bins - 1, "bin",
                   "last bin of band " + n + " (bin x 38 Hz)", 0),
            BandCount + b - 1, 2 * BandCount);
    element(number("band" + n + ".sensitivity", cmu, "SensCMU", 1, 30, "",
                   "\"Чувствительность:\" of band " + n +
                       "; 1 = the whole band at the curve, 30 = a thirtieth of it",
                   0),
            b - 1, BandCount);
  }
  std::vector<SettingChoice> bands;
  // The texts are views into a string literal, which lives as long as the program, so the static
  // table can keep them. The literal has eight digits, which limits how many bands can be listed
  // this way.
  for (int b = 1; b <= BandCount; ++b)
    bands.push_back({std::string_view("12345678").substr(b - 1, 1), b});
  bands.push_back({"none", NoBand});
  for (int c = 1; c <= LampCount; ++c) {
    const std::string n = std::to_string(c);
    element(choice("lamp" + n + ".band", cmu, "Freq", bands,
                   "the band lamp " + n + " follows (the window's \"0\" = none)", 0),
            c - 1, LampCount);
  }

  const std::string fires = "Running fires (page \"Бегущие огни\")";
  // Programs are stored counting from zero, with -1 for none, so the choice "1" stores 0.
  choice("fires.program", fires, "RunningFires",
         {{"none", -1}, {"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", 4}},
         "\"Использовать интервал:\": the program that plays", first_run::RunningFires);
  number("fires.speed", fires, "Speed", 1, 50, "",
         "\"Скорость:\": each step lasts (51 - speed) x 20 ms", first_run::Speed);
  for (int p = 1; p <= ProgramCount; ++p) {
    const std::string n = std::to_string(p);
    SettingInfo* from = element(number("program" + n + ".from", fires, "Interval", 1, StepCount,
                                       "step", "first step of program " + n, 0),
                                p - 1, 2 * ProgramCount);
    // Steps are stored from zero but shown from one: stored 0 shows as 1, and typing 50 stores 49.
    // The value "Interval" has the same layout as "CMU", first all starts, then all ends.
    from->Base = 1;
    SettingInfo* to = element(number("program" + n + ".to", fires, "Interval", 1, StepCount, "step",
                                     "last step of program " + n, 0),
                              ProgramCount + p - 1, 2 * ProgramCount);
    to->Base = 1;
  }
  for (int s = 1; s <= StepCount; ++s) {
    // The value "Steps" is laid out lamp by lamp, so a step's row holds only its offset within a
    // lamp's run. Lamp c, counted from zero, is at c * StepCount + Index: with fifty steps, lamp 3
    // in step 5 is element 2 * 50 + 4 = 104.
    SettingInfo* step = element(number("step" + std::to_string(s), fires, "Steps", 0, 0, "",
                                       "lamps 1..8 in step " + std::to_string(s) + " (1 = lit)", 0),
                                s - 1, LampCount * StepCount);
    step->Type = Kind::Pattern;
  }

  const std::string other = "Display, port and curve";
  onOff("graphics", other, "Graphics", "\"Отображать графику\": the plug-in draws its graph",
        first_run::Graphics);
  number("graph-period", other, "Timer", 1, 1000, "ms",
         "redraw period of the plug-in's graph (the plug-in never writes it)", first_run::Timer);
  choice("port", other, "Data", {{"LPT1", 0x378}, {"LPT2", 0x278}, {"LPT3", 0x3BC}},
         "the parallel port's data register (ioport output)", first_run::Data);
  SettingInfo* curve =
      number("curve", other, "Config", 0, FullScale, "",
             "reference level per bin: a bin at or above it counts as full", FullScale);
  // A single row covers the entire array. Its Index is not used; the curve is read and assigned as
  // a whole.
  curve->Type = Kind::Curve;
  curve->Elements = Bins;

  // The Linux program's own settings, in its own key: the plug-in never reads them.
  const std::string program = "Linux program (kept apart from the plug-in's values)";
  const std::string own(ProgramKey);
  // A non-empty Key sends both reading and writing to that key in place of SettingsKeyPath. Rows
  // that share a value name must agree on it, because the key is looked up by value name.
  onOff("silence.gate", program, std::string(SilenceGateValue),
        "silence stays dark: quiet input holds calibration and, after silence.after, darkens "
        "every lamp until the music returns",
        false)
      ->Key = own;
  number("silence.level", program, std::string(SilenceLevelValue), 0, SilenceLevelMax, "",
         "the loudest bin at or below this (the graph's scale 0..250) counts as quiet",
         SilenceGateSettings{}.Level)
      ->Key = own;
  number("silence.after", program, std::string(SilenceAfterValue), 0, SilenceAfterMax, "ms",
         "quiet this long before the lamps go dark", SilenceGateSettings{}.AfterMs)
      ->Key = own;
  return t;
}

// The port also gets its address, as in "LPT1 (0x378)". A stored number that matches no choice is
// shown as it is, for instance "? (stored 7)", so the user can see what the registry holds.
std::string ChoiceText(const SettingInfo& s, int32_t stored) {
  for (const SettingChoice& c : s.Choices)
    if (c.Stored == stored) {
      std::string text(c.Text);
      if (s.Value == "Data") {
        char hex[16];
        std::snprintf(hex, sizeof hex, " (0x%X)", static_cast<unsigned>(stored));
        text += hex;
      }
      return text;
    }
  return "? (stored " + std::to_string(stored) + ")";
}

// Serves both the report and the messages of rejected assignments. The curve's limits are fixed
// text here while the checks use FullScale, so the two have to be changed together.
std::string Range(const SettingInfo& s) {
  switch (s.Type) {
    case Kind::Switch: return "on|off";
    case Kind::Choice: {
      std::string r;
      for (const SettingChoice& c : s.Choices) r += (r.empty() ? "" : "|") + std::string(c.Text);
      return r;
    }
    case Kind::Pattern: return "8 x 0/1";
    case Kind::Curve: return "0..250";
    case Kind::Number: {
      std::string r = std::to_string(s.Min) + ".." + std::to_string(s.Max);
      if (s.Step > 1) r += " step " + std::to_string(s.Step);
      if (!s.Unit.empty()) r += " " + s.Unit;
      return r;
    }
  }
  return "";
}

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), which gives the number of code
// points: "Нет" is six bytes but counts as 3.
int DisplayWidth(std::string_view s) {
  int chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  return chars;
}

// `text` in lines indented by `indent` that stay left of column `width`, broken between words.
std::string Wrap(std::string_view text, int indent, int width) {
  std::string out, line(static_cast<std::size_t>(indent), ' ');
  bool empty = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // A line is closed when adding a space and the word would reach `width`: 14 columns + 1 + 5 =
    // 20 breaks at width 20. A word too long for any line is not cut; it stands alone on its own
    // line.
    if (!empty && DisplayWidth(line) + 1 + DisplayWidth(word) >= width) {
      out += line + "\n";
      line.assign(static_cast<std::size_t>(indent), ' ');
      empty = true;
    }
    line += (empty ? "" : " ") + std::string(word);
    empty = false;
  }
  return out + line + "\n";
}

// Text already as wide as the column is returned whole, so a long value pushes the later columns
// right instead of losing characters.
std::string Pad(std::string s, std::size_t width) {
  // Widths count characters, not bytes: the names and values are ASCII, but a choice may not be.
  std::size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  if (chars < width) s.append(width - chars, ' ');
  return s;
}

}  // namespace

// Built on the first call and never changed afterwards, so pointers to its rows stay valid until
// the program ends. Initialisation of a local static is safe when several threads make the first
// call.
const std::vector<SettingInfo>& SettingTable() {
  static const std::vector<SettingInfo> table = BuildTable();
  return table;
}

// Ignores the case of ASCII letters. Null for an unknown name; otherwise a pointer into the static
// table, which the caller does not own.
const SettingInfo* FindSetting(std::string_view name) {
  const std::string wanted = Lower(name);
  for (const SettingInfo& s : SettingTable())
    if (s.Name == wanted) return &s;
  return nullptr;
}

// Nothing is read yet. The registry is held by reference and must outlive this object.
NamedSettings::NamedSettings(platform::Registry& registry) : registry_(registry) {}

// Returns the cached numbers of one value, reading them on first use. `elements` is 0 for a DWORD,
// otherwise the array's length. The cache is looked up by name alone, so the first call fixes the
// size and all callers must pass the same count.
std::vector<int32_t>& NamedSettings::Values(const std::string& valueName, int elements) {
  auto it = cache_.find(valueName);
  if (it != cache_.end()) return it->second;
  // A DWORD also gets a vector, of one element, so callers can index both kinds the same way.
  std::vector<int32_t> values(static_cast<std::size_t>(std::max(elements, 1)), 0);
  bool isNumber = elements == 0;
  const SettingInfo* s = nullptr;
  for (const SettingInfo& info : SettingTable())
    if (info.Value == valueName) s = &info;
  // Opened without creating, so merely showing settings adds no key. When the key is absent, the
  // defaults below apply.
  std::unique_ptr<platform::RegistryKey> key = registry_.OpenKey(
      s != nullptr && !s->Key.empty() ? s->Key : std::string(SettingsKeyPath), false);
  if (isNumber) {
    std::optional<uint32_t> v;
    if (key) v = key->ReadDword(valueName);
    values[0] = v ? static_cast<int32_t>(*v) : (s ? s->Missing : 0);
  } else {
    // As the plug-in reads a binary value: the leading bytes it holds, the rest as it was.
    std::optional<std::vector<uint8_t>> bytes;
    if (key) bytes = key->ReadBinary(valueName);
    if (bytes) {
      const std::size_t n = std::min(values.size() * 4, bytes->size());
      for (std::size_t i = 0; i < n; ++i) {
        uint32_t u = static_cast<uint32_t>(values[i / 4]);
        const unsigned shift = 8 * (i % 4);
        // Puts byte i into its place in a little-endian 32-bit element: the bytes 2C 01 give
        // 0x012C = 300. Elements start at zero, so a value that is too short or ends inside an
        // element leaves the remaining bytes zero.
        u = (u & ~(0xFFu << shift)) | (uint32_t((*bytes)[i]) << shift);
        values[i / 4] = static_cast<int32_t>(u);
      }
    }
  }
  // Remembered for Set, which has only the value name when it decides between writing a DWORD and
  // writing binary data.
  numberValue_[valueName] = isNumber;
  return cache_.emplace(valueName, std::move(values)).first->second;
}

int32_t NamedSettings::Stored(const SettingInfo& s) {
  const std::vector<int32_t>& v = Values(s.Value, s.Elements);
  return v[static_cast<std::size_t>(std::max(s.Index, 0))];
}

// Judges what is stored now, which may have come from elsewhere and need not satisfy the limits
// Assign enforces. Switches always pass because any nonzero number counts as on.
bool NamedSettings::InRange(const SettingInfo& s) {
  switch (s.Type) {
    case Kind::Switch: return true;
    case Kind::Choice: {
      const int32_t stored = Stored(s);
      for (const SettingChoice& c : s.Choices)
        if (c.Stored == stored) return true;
      return false;
    }
    case Kind::Pattern: {
      const std::vector<int32_t>& v = Values(s.Value, s.Elements);
      for (int c = 0; c < LampCount; ++c) {
        const int32_t x = v[static_cast<std::size_t>(c * StepCount + s.Index)];
        if (x != 0 && x != 1) return false;
      }
      return true;
    }
    case Kind::Curve: {
      for (int32_t x : Values(s.Value, s.Elements))
        if (x < 0 || x > FullScale) return false;
      return true;
    }
    case Kind::Number: {
      // Worked out in 64 bits because the registry may hold any 32-bit number, and 100 minus a
      // large negative one would overflow an int32_t.
      const int64_t shown = int64_t(s.Base) + int64_t(s.Sign) * Stored(s);
      return shown >= s.Min && shown <= s.Max && (shown - s.Min) % s.Step == 0;
    }
  }
  return false;
}

// Gives the shortest description that fits: "flat N" when all bins are equal, one level per
// segment when each segment is constant, otherwise the lowest and highest level with the segment
// means.
std::string NamedSettings::CurveSummary() {
  const std::vector<int32_t>& v = Values("Config", Bins);
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  if (*lo == *hi) return "flat " + std::to_string(*lo);
  bool staircase = true;
  std::string segments;
  for (int s = 0; s < SegmentCount; ++s) {
    int64_t sum = 0;
    for (int32_t i = SegmentFirst[s]; i <= SegmentLast[s]; ++i) {
      sum += v[static_cast<std::size_t>(i)];
      // Compares each bin with the first one of its segment; a single difference anywhere turns
      // the description into means. Both segment bounds are inclusive.
      staircase = staircase && v[static_cast<std::size_t>(i)] == v[SegmentFirst[s]];
    }
    // Whole-number division drops the fraction, so a segment with levels 10 and 11 shows 10. In a
    // staircase the mean is exactly the segment's level.
    segments += (s ? ", " : "") + std::to_string(sum / (SegmentLast[s] - SegmentFirst[s] + 1));
  }
  if (staircase) return "by segment " + segments;
  return std::to_string(*lo) + ".." + std::to_string(*hi) + ", segment means " + segments;
}

std::string NamedSettings::Show(const SettingInfo& s) {
  switch (s.Type) {
    case Kind::Switch: return Stored(s) != 0 ? "on" : "off";
    case Kind::Choice: return ChoiceText(s, Stored(s));
    case Kind::Pattern: {
      const std::vector<int32_t>& v = Values(s.Value, s.Elements);
      std::string p;
      for (int c = 0; c < LampCount; ++c) {
        const int32_t x = v[static_cast<std::size_t>(c * StepCount + s.Index)];
        // A number other than 0 or 1 shows as '?', which Assign does not accept, so such a pattern
        // cannot be typed back as shown.
        p += x == 0 ? '0' : x == 1 ? '1' : '?';
      }
      return p;
    }
    case Kind::Curve: return CurveSummary();
    case Kind::Number: {
      const int64_t shown = int64_t(s.Base) + int64_t(s.Sign) * Stored(s);
      std::string text = std::to_string(shown);
      if (s.Value == "CMU") text += " (" + std::to_string(shown * HertzPerBin) + " Hz)";
      if (s.Value == "SensCMU" && shown == 0) text += " (never lights)";
      return text;
    }
  }
  return "";
}

// Parses `text` by the row's type and puts the result into the cache only; Set does the writing to
// the registry. `*error` is set only when false is returned, and a refused text stores nothing.
bool NamedSettings::Assign(const SettingInfo& s, std::string_view text, std::string* error) {
  auto wants = [&](const std::string& what) {
    *error = s.Name + " wants " + what + ", not '" + std::string(text) + "'";
    return false;
  };
  std::vector<int32_t>& v = Values(s.Value, s.Elements);
  auto store = [&](std::size_t index, int32_t stored) {
    // Only a real difference marks the value for writing, so repeating the present setting causes
    // no write. The mark is not taken back if a later assignment in the batch restores the old
    // number.
    if (v[index] != stored) changed_[s.Value] = true;
    v[index] = stored;
  };
  const std::string lower = Lower(text);
  switch (s.Type) {
    case Kind::Switch: {
      if (lower == "on" || lower == "1" || lower == "yes" || lower == "true")
        store(0, 1);
      else if (lower == "off" || lower == "0" || lower == "no" || lower == "false")
        store(0, 0);
      else
        return wants("on or off");
      return true;
    }
    case Kind::Choice: {
      for (const SettingChoice& c : s.Choices) {
        if (lower == Lower(c.Text)) {
          store(static_cast<std::size_t>(std::max(s.Index, 0)), c.Stored);
          return true;
        }
      }
      int32_t n = 0;
      // The choices call this "none", but the window shows 0, so that spelling is accepted too.
      if (s.Value == "Freq" && lower == "0") {
        store(static_cast<std::size_t>(s.Index), NoBand);
        return true;
      }
      // The port may also be given as its address, in hexadecimal or decimal: 0x378 and 888 both
      // mean LPT1. Only addresses in the list are accepted.
      if (s.Value == "Data" && ParseInt(lower, &n)) {
        for (const SettingChoice& c : s.Choices)
          if (c.Stored == n) {
            store(0, n);
            return true;
          }
      }
      return wants("one of " + Range(s));
    }
    case Kind::Pattern: {
      if (text.size() != LampCount || text.find_first_not_of("01") != std::string_view::npos)
        return wants("eight characters 0 or 1 (lamps 1..8), such as 10000001");
      for (int c = 0; c < LampCount; ++c)
        store(static_cast<std::size_t>(c * StepCount + s.Index), text[c] == '1' ? 1 : 0);
      return true;
    }
    case Kind::Curve: {
      std::vector<std::string_view> parts = Split(text, ',');
      std::vector<int32_t> levels;
      for (std::string_view p : parts) {
        int32_t x = 0;
        if (!ParseInt(p, &x) || x < 0 || x > FullScale) {
          // An empty list marks the failure: zero is none of the accepted lengths, so one bad
          // level rejects the whole curve through the check below.
          levels.clear();
          break;
        }
        levels.push_back(x);
      }
      if (levels.size() != 1 && levels.size() != SegmentCount && levels.size() != Bins)
        return wants(
            "one level 0..250 for every bin, 23 comma-separated levels (one per "
            "segment) or 576");
      for (int i = 0; i < Bins; ++i) {
        // The first level is the starting point for every bin. It stays when one level was given,
        // and is replaced by the bin's own level or its segment's level when a longer list was
        // given.
        int32_t x = levels[0];
        if (levels.size() == Bins) x = levels[static_cast<std::size_t>(i)];
        if (levels.size() == SegmentCount)
          for (int seg = 0; seg < SegmentCount; ++seg)
            if (i >= SegmentFirst[seg] && i <= SegmentLast[seg])
              x = levels[static_cast<std::size_t>(seg)];
        store(static_cast<std::size_t>(i), x);
      }
      return true;
    }
    case Kind::Number: {
      int32_t shown = 0;
      std::string_view digits = text;
      // Only band ends take a frequency. The size test keeps a bare "hz" out, and because just the
      // two letters are removed, "380hz" works but "380 hz" does not.
      const bool hertz =
          s.Value == "CMU" && lower.size() > 2 && lower.compare(lower.size() - 2, 2, "hz") == 0;
      if (hertz) digits.remove_suffix(2);
      if (!ParseInt(digits, &shown))
        return wants(hertz ? "a frequency in whole hertz" : "a whole number " + Range(s));
      // Rounds to the nearest bin by adding half a bin first. At 38 Hz per bin, 398 becomes (398 +
      // 19) / 38 = 10 and 399 becomes 418 / 38 = 11.
      if (hertz) shown = (shown + HertzPerBin / 2) / HertzPerBin;
      if (shown < s.Min || shown > s.Max || (shown - s.Min) % s.Step != 0) {
        if (hertz)
          return wants("a frequency from 0 to " + std::to_string((Bins - 1) * HertzPerBin) + " Hz");
        return wants("a whole number " + Range(s));
      }
      // The inverse of the formula in Show, Base + Sign * stored. It works because Sign is 1 or
      // -1, each its own inverse.
      store(static_cast<std::size_t>(std::max(s.Index, 0)), s.Sign * (shown - s.Base));
      return true;
    }
  }
  return false;
}

// Applies NAME=VALUE texts in order, so a later one for the same name wins. Nothing reaches the
// registry until every assignment has parsed and the range checks have passed.
bool NamedSettings::Set(const std::vector<std::string>& assignments, std::string* error) {
  // Work on a copy, so a rejected batch leaves what was read as it was.
  auto savedCache = cache_;
  auto savedChanged = changed_;
  // Takes the message by value because some callers build it from a name that lives in changed_,
  // which is replaced here. The saved copies are moved out, so a call must be followed by
  // returning.
  auto fail = [&](std::string message) {
    cache_ = std::move(savedCache);
    changed_ = std::move(savedChanged);
    *error = std::move(message);
    return false;
  };
  for (const std::string& a : assignments) {
    // Splits at the first '=', so the value may contain more of them. An empty value passes here
    // and is left for Assign to judge.
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) return fail("'" + a + "' is not NAME=VALUE");
    const std::string name = a.substr(0, eq);
    const SettingInfo* s = FindSetting(name);
    if (s == nullptr)
      return fail("unknown setting '" + name + "' (kivrel settings show lists every name)");
    std::string message;
    if (!Assign(*s, std::string_view(a).substr(eq + 1), &message)) return fail(message);
  }
  // The window never lets a band's or a program's first end pass its last.
  const std::vector<int32_t>& cmu = Values("CMU", 2 * BandCount);
  // Checked after the whole batch, so a band can move from 100..200 to 300..400 with its ends
  // given in either order. Only a changed value is checked: a reversed pair already in the
  // registry does not block setting something unrelated.
  for (int b = 0; b < BandCount; ++b) {
    if (changed_["CMU"] && cmu[b] > cmu[BandCount + b])
      return fail("band " + std::to_string(b + 1) + ": first bin " + std::to_string(cmu[b]) +
                  " is above its last bin " + std::to_string(cmu[BandCount + b]) + " (set band" +
                  std::to_string(b + 1) + ".from and .to together)");
  }
  const std::vector<int32_t>& interval = Values("Interval", 2 * ProgramCount);
  for (int p = 0; p < ProgramCount; ++p) {
    if (changed_["Interval"] && interval[p] > interval[ProgramCount + p])
      return fail("program " + std::to_string(p + 1) + ": first step " +
                  std::to_string(interval[p] + 1) + " is after its last step " +
                  std::to_string(interval[ProgramCount + p] + 1) + " (set program" +
                  std::to_string(p + 1) + ".from and .to together)");
  }

  bool any = false;
  // The flags have to be scanned, as an entry does not mean a change: the lookups above add a
  // false one for a name not yet present.
  for (const auto& [name, changed] : changed_) any = any || changed;
  if (!any) return true;
  // Each key is opened once and held until the function returns. A SettingsFile saves when a
  // written key closes, so several values in one key cost one save of the file rather than one
  // each.
  std::map<std::string, std::unique_ptr<platform::RegistryKey>> keys;
  for (auto& [name, changed] : changed_) {
    if (!changed) continue;
    std::string path(SettingsKeyPath);
    for (const SettingInfo& info : SettingTable())
      if (info.Value == name && !info.Key.empty()) path = info.Key;
    std::unique_ptr<platform::RegistryKey>& key = keys[path];
    if (!key) key = registry_.OpenKey(path, true);
    if (!key) return fail("the settings key cannot be created");
    const std::vector<int32_t>& v = cache_[name];
    bool ok = true;
    if (numberValue_[name]) {
      ok = key->WriteDword(name, static_cast<uint32_t>(v[0]));
    } else {
      // Bytes beyond what the plug-in reads stay as they were.
      std::vector<uint8_t> bytes = key->ReadBinary(name).value_or(std::vector<uint8_t>{});
      // The data only grows, never shrinks: a shorter value is extended with zeros to the full
      // array, and a longer one keeps its tail.
      if (bytes.size() < v.size() * 4) bytes.resize(v.size() * 4);
      for (std::size_t i = 0; i < v.size(); ++i)
        for (unsigned b = 0; b < 4; ++b)
          bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * b));
      ok = key->WriteBinary(name, bytes);
    }
    if (!ok) return fail("the value \"" + name + "\" could not be written");
    // Cleared after the write succeeded, so the next Set does not write this value again.
    changed = false;
  }
  return true;
}

// A width of zero or less means no limit: every setting then takes one line and nothing is
// wrapped.
std::string NamedSettings::Report(int width) {
  std::string out;
  std::string group;
  bool stepsShown = false;
  for (const SettingInfo& s : SettingTable()) {
    if (s.Group != group) {
      group = s.Group;
      out += "\n" + group + "\n";
    }
    if (s.Type == Kind::Pattern) {
      // Fifty steps as a compact grid, five to a line.
      if (stepsShown) continue;
      stepsShown = true;
      const std::string about =
          "step1..step50: lamps 1..8 in each running-fire step (1 = lit; set stepN=10000001)";
      out += width > 0 ? Wrap(about, 2, width) : "  " + about + "\n";
      // A cell takes 17 columns: a space, the name padded to 7, eight lamp digits and a space.
      // Width 80 gives (80 - 2) / 17 = 4 cells to a line, and even a very narrow terminal gets
      // one.
      const int perLine = width > 0 ? std::clamp((width - 2) / 17, 1, 5) : 5;
      for (int first = 1; first <= StepCount; first += perLine) {
        std::string line = " ";
        for (int n = first; n < first + perLine && n <= StepCount; ++n) {
          const SettingInfo* step = FindSetting("step" + std::to_string(n));
          line += " " + Pad("step" + std::to_string(n), 7) + Show(*step) + " ";
        }
        out += line + "\n";
      }
      continue;
    }
    std::string value = Show(s);
    // A band sensitivity of 0 is below the allowed 1, but Show already explains it as "(never
    // lights)", so the range note is left out.
    if (!InRange(s) && !(s.Value == "SensCMU" && Stored(s) == 0))
      value += " (outside " + Range(s) + ")";
    std::string range = s.Type == Kind::Curve ? "per bin 0..250" : Range(s);
    const std::string columns =
        "  " + Pad(s.Name, 22) + " " + Pad(value, 17) + " " + Pad(range, 22);
    if (width <= 0 || DisplayWidth(columns) + 1 + DisplayWidth(s.Meaning) < width) {
      out += columns + " " + s.Meaning + "\n";
      continue;
    }
    // On a narrow terminal the meaning goes below its row, and a long value below its name,
    // rather than wrapping where the terminal cuts them.
    std::string row = "  " + Pad(s.Name, 22) + " " + Pad(value, 17) + " " + range;
    if (DisplayWidth(row) < width)
      out += row + "\n";
    else
      out += "  " + s.Name + "\n" + Wrap(value + "  (" + range + ")", 6, width);
    out += Wrap(s.Meaning, 6, width);
  }
  out += "\nLamps\n";
  for (int c = 1; c <= LampCount; ++c) {
    const std::string n = std::to_string(c);
    const int32_t band = Stored(*FindSetting("lamp" + n + ".band"));
    out += "  lamp " + n + ": ";
    // This test must come before the lookups below. A stored band outside the table, such as 9
    // with eight bands, would build a name FindSetting does not know, and its null result would be
    // dereferenced.
    if (band < 1 || band > BandCount) {
      out += "no band\n";
      continue;
    }
    const std::string b = std::to_string(band);
    // Stored numbers can be used directly because the band rows have no offset or reversed sign:
    // bins 10 to 20 print as 380-760 Hz at 38 Hz per bin.
    const int32_t from = Stored(*FindSetting("band" + b + ".from"));
    const int32_t to = Stored(*FindSetting("band" + b + ".to"));
    const int32_t sensitivity = Stored(*FindSetting("band" + b + ".sensitivity"));
    out += "band " + b + ", " + std::to_string(from * HertzPerBin) + "-" +
           std::to_string(to * HertzPerBin) + " Hz (bins " + std::to_string(from) + "-" +
           std::to_string(to) + "), sensitivity " + std::to_string(sensitivity) +
           (sensitivity == 0 ? " (never lights)" : "") + "\n";
  }
  return out;
}

}  // namespace kivrel::host
