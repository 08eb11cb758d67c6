#pragma once
// `kivrel settings show | set | reset | import | export`: the user's settings file (or a
// bundled preset) by name. The file is changed only when the whole command is right, and then
// saved at once (temporary file + rename).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "command_line.h"
#include "settings_file.h"

namespace kivrel::host {

// The settings file a command works on: --settings or the default path; empty with a message
// when there is neither, or when --settings names no settings file (CheckGivenSettingsPath).
std::filesystem::path UserSettingsPath(const CommandLine& line, std::string* error);

// The user's settings, created from the starter preset when the file does not exist yet
// (`*created` then true). Null with a message for a malformed or unreadable file, which is
// left as it is.
std::unique_ptr<SettingsFile> OpenOrCreateUserSettings(const std::filesystem::path& path,
                                                       bool* created, std::string* error);

// Runs the settings command; messages to `err` ("kivrel settings: ..."), the table and exports
// to standard output to `out`. Returns the exit code.
int RunSettingsCommand(const CommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace kivrel::host
