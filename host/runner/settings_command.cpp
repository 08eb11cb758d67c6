/*
 * Carries out one settings command and turns its result into an exit code and messages. A reset
 * goes first and on its own, since it must work without reading the old file. The other actions
 * first pick a store, from a preset or from the user's file, and then act on it through
 * NamedSettings or the store's own methods. Whole files are written through WriteStore, while set
 * and import change the opened store and save it in place. Each failure ends the command through
 * Fail.
 */
#include "settings_command.h"

#include <unistd.h>

#include <cctype>
#include <system_error>

#include "live_view.h"
#include "presets.h"
#include "settings_names.h"

namespace kivrel::host {

namespace {

constexpr std::string_view KeyFullPath = "HKEY_CURRENT_USER\\KivrelByTorvan";

int Fail(std::FILE* err, const std::string& message) {
  std::fprintf(err, "kivrel settings: %s\n", message.c_str());
  return ExitFailure;
}

// Key names are compared without regard to case, as the registry does. The length test comes
// first, which rules out subkeys and keeps the index inside KeyFullPath.
const SettingsFile::Key* FindPluginKey(const SettingsFile& file) {
  for (const SettingsFile::Key& k : file.Keys()) {
    if (k.Path.size() != KeyFullPath.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < k.Path.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(k.Path[i])) ==
             std::tolower(static_cast<unsigned char>(KeyFullPath[i]));
    if (same) return &k;
  }
  return nullptr;
}

// Values outside the window's ranges (a hand-edited or imported file), named.
std::string OutOfRange(SettingsFile& file) {
  NamedSettings named(file);
  std::string list;
  for (const SettingInfo& s : SettingTable()) {
    if (s.Value == "SensCMU" && named.Stored(s) == 0) continue;  // first run: not set yet
    if (!named.InRange(s)) list += (list.empty() ? "" : ", ") + s.Name + "=" + named.Show(s);
  }
  return list;
}

// `source` written whole to `path`: temporary file + rename, whatever the file held before.
bool WriteStore(const SettingsFile& source, const std::filesystem::path& path, std::string* error) {
  // Replacing does not read what is at `path`, so a malformed file there cannot stop the write.
  // ReplaceAll copies every key of `source`, not only the plug-in's.
  std::unique_ptr<SettingsFile> target = SettingsFile::Replacing(path);
  target->ReplaceAll(source);
  return target->Save(error);
}

}  // namespace

std::filesystem::path UserSettingsPath(const CommandLine& line, std::string* error) {
  std::filesystem::path path =
      line.Settings.empty() ? DefaultSettingsPath() : std::filesystem::path(line.Settings);
  // Only a path given by the user is checked. The default path may lie in a folder that does not
  // exist yet, because Save creates it.
  if (path.empty())
    *error = "no settings file: set HOME or XDG_CONFIG_HOME, or give --settings FILE";
  else if (!line.Settings.empty() && !CheckGivenSettingsPath(path, error))
    return {};
  return path;
}

std::unique_ptr<SettingsFile> OpenOrCreateUserSettings(const std::filesystem::path& path,
                                                       bool* created, std::string* error) {
  *created = false;
  std::error_code ec;
  // With `ec` set it is unknown whether the file exists, so nothing is created and Open below
  // reports the problem.
  if (!std::filesystem::exists(path, ec) && !ec) {
    if (!CreateFromPreset(path, StarterPreset, error)) return nullptr;
    *created = true;
  }
  auto file = SettingsFile::Open(path, SettingsFile::Mode::ReadWrite, error);
  if (!file) *error += " (the file was left as it is)";
  return file;
}

int RunSettingsCommand(const CommandLine& line, std::FILE* out, std::FILE* err) {
  std::string error;
  const SettingsAction action = line.Action;

  if (action == SettingsAction::Reset) {
    const std::string presetName = line.Preset.empty() ? std::string(StarterPreset) : line.Preset;
    // The preset is loaded before anything is written, so a preset that fails to load leaves the
    // settings file untouched.
    std::unique_ptr<SettingsFile> preset = LoadPreset(presetName, &error);
    if (!preset) return Fail(err, error);
    const std::filesystem::path path = UserSettingsPath(line, &error);
    if (path.empty()) return Fail(err, error);
    // A broken file is one thing a reset is for: it is replaced whole, never parsed.
    if (!WriteStore(*preset, path, &error)) return Fail(err, error);
    std::fprintf(err, "kivrel settings: %s now holds the %s preset\n", path.c_str(),
                 presetName.c_str());
    return ExitOk;
  }

  // Show and export read a preset or the file (without creating it); set and import change it.
  std::unique_ptr<SettingsFile> store;
  std::string origin;
  std::filesystem::path path;
  if (!line.Preset.empty()) {
    store = LoadPreset(line.Preset, &error);
    if (!store) return Fail(err, error);
    origin = "the " + line.Preset + " preset";
  } else {
    path = UserSettingsPath(line, &error);
    if (path.empty()) return Fail(err, error);
    origin = path.string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) &&
        (action == SettingsAction::Show || action == SettingsAction::Export)) {
      // Open would give an empty store for a missing file, so the starter preset stands in for it
      // and `origin` tells the user so.
      store = LoadPreset(StarterPreset, &error);
      origin += " (not created yet: it will start as the starter preset)";
    } else if (action == SettingsAction::Show || action == SettingsAction::Export) {
      store = SettingsFile::Open(path, SettingsFile::Mode::ReadOnly, &error);
    } else {
      bool created = false;
      store = OpenOrCreateUserSettings(path, &created, &error);
    }
    if (!store) return Fail(err, error);
  }

  switch (action) {
    case SettingsAction::Show: {
      NamedSettings named(*store);
      const int width = ::isatty(fileno(out)) ? TerminalSizeOf(out).Columns : 0;
      const std::string text = "Settings: " + origin + "\n" + named.Report(width);
      std::fputs(text.c_str(), out);
      return std::fflush(out) == 0 ? ExitOk : Fail(err, "standard output: write error");
    }
    case SettingsAction::Export: {
      if (line.File == "-") {
        const std::string text = store->ToText();
        // Output is buffered, so a full disk may show only at the flush; both results count.
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
          return Fail(err, "standard output: write error");
        return ExitOk;
      }
      if (!WriteStore(*store, line.File, &error)) return Fail(err, error);
      std::fprintf(err, "kivrel settings: wrote %s (REGEDIT4: imports on Windows)\n",
                   line.File.c_str());
      return ExitOk;
    }
    case SettingsAction::Set: {
      NamedSettings named(*store);
      if (!named.Set(line.Assignments, &error)) return Fail(err, error + "; nothing was changed");
      // Closing a key that was written to saves the store by itself and clears Dirty, so this
      // saves only what is still pending.
      if (store->Dirty() && !store->Save(&error)) return Fail(err, "not saved: " + error);
      if (!store->LastSaveError().empty()) return Fail(err, "not saved: " + store->LastSaveError());
      NamedSettings after(*store);
      // The text before the first '=' is the name, so "X=3" looks up "X". The value printed is
      // read back from the store, not copied from the argument.
      for (const std::string& a : line.Assignments) {
        const SettingInfo* s = FindSetting(a.substr(0, a.find('=')));
        std::fprintf(out, "%s = %s\n", s->Name.c_str(), after.Show(*s).c_str());
      }
      return ExitOk;
    }
    case SettingsAction::Import: {
      std::error_code ec;
      // Open treats a missing file as an empty store, so without this test a mistyped name would
      // be reported as a file without the key.
      if (!std::filesystem::is_regular_file(line.File, ec))
        return Fail(err, line.File + ": no such file");
      std::unique_ptr<SettingsFile> source =
          SettingsFile::Open(line.File, SettingsFile::Mode::ReadOnly, &error);
      if (!source) return Fail(err, error + "; nothing was imported");
      // `key` points into `source`, which must stay alive until the count of values is printed
      // below.
      const SettingsFile::Key* key = FindPluginKey(*source);
      if (key == nullptr)
        return Fail(err, line.File + " holds no [" + std::string(KeyFullPath) +
                             "] key (export that key with the Windows registry editor); "
                             "nothing was imported");
      store->MergeKey(*key);
      if (!store->Save(&error)) return Fail(err, "not saved: " + error);
      std::fprintf(err, "kivrel settings: imported %zu values from %s into %s\n",
                   key->Values.size(), line.File.c_str(), origin.c_str());
      // Checked after the save and only reported: values out of range are imported all the same
      // and the command succeeds.
      const std::string odd = OutOfRange(*store);
      if (!odd.empty())
        std::fprintf(err,
                     "kivrel settings: outside the window's ranges (the plug-in clamps them "
                     "when it loads): %s\n",
                     odd.c_str());
      return ExitOk;
    }
    // Already handled above, before a store is chosen.
    case SettingsAction::Reset: break;
  }
  return ExitOk;
}

}  // namespace kivrel::host
