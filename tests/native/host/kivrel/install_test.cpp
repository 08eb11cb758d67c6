// What `make install` and `make deb` deliver: the install rules run into a DESTDIR, the
// installed program run from there (with its presets, man page, bash completion and example
// unit), and the Debian package built by CPack, unpacked into a scratch root with dpkg -x.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "command_line.h"
#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::ReadAll;
using kivrel_test::TempDir;

struct Shell {
  int Code = -1;
  std::string Out;
};

// Runs a command line through the shell, its standard error joined to its output.
Shell Sh(const std::string& command) {
  Shell r;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.Out.append(buf, n);
    const int status = pclose(p);
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Every file under `root`, relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
  return files;
}

const std::set<std::string> Delivered = {
    "bin/kivrel",
    "lib/kivrel/kivrel-services.so",
    "share/man/man1/kivrel.1",
    "share/bash-completion/completions/kivrel",
    "share/kivrel/presets/starter.reg",
    "share/kivrel/presets/demo.reg",
    "share/kivrel/presets/first-run.reg",
    "share/doc/kivrel/README.md",
    "share/doc/kivrel/examples/kivrel-listen.service",
};

// The installed program works from its new place, and what came with it fits it.
void CheckInstalled(const fs::path& prefix, const TempDir& dir) {
  const fs::path program = prefix / "bin" / "kivrel";
  Shell version = Sh(Quote(program) + " --version");
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out, "kivrel " + std::string(kivrel::host::VersionNumber()) + "\n");
  for (const char* preset : {"starter", "demo", "first-run"}) {
    Shell exported = Sh(Quote(program) + " settings export - --preset " + preset);
    EXPECT_EQ(exported.Code, 0) << exported.Out;
    EXPECT_EQ(ReadAll(prefix / "share/kivrel/presets" / (std::string(preset) + ".reg")),
              exported.Out)
        << preset << ": the installed file is the preset the program has built in";
  }
  // The installed program loads its services module from its new place: a GPIO output gets
  // as far as looking for the chip.
  Shell gpio = Sh(Quote(program) + " test-lamps --output gpio:no-such-chip,0,1,2,3,4,5,6,7");
  EXPECT_EQ(gpio.Code, 1) << gpio.Out;
  EXPECT_NE(gpio.Out.find("cannot open chip 'no-such-chip'"), std::string::npos) << gpio.Out;
  Shell show = Sh(Quote(program) + " settings show --settings " +
                  Quote(prefix / "share/kivrel/presets/demo.reg"));
  EXPECT_EQ(show.Code, 0) << show.Out;
  EXPECT_NE(show.Out.find("lamp 8: band 8"), std::string::npos) << show.Out;

  // The man page names every command the program has.
  const std::string man = ReadAll(prefix / "share/man/man1/kivrel.1");
  EXPECT_EQ(man.rfind(".TH KIVREL 1 ", 0), 0u);
  EXPECT_NE(man.find("\"kivrel " + std::string(kivrel::host::VersionNumber()) + "\""),
            std::string::npos)
      << "the man page carries the program's version";
  for (const char* command : {"play", "listen", "demo", "settings", "test\\-lamps", "sources",
                              "analyze", "simulate", "web"})
    EXPECT_NE(man.find(std::string(".B kivrel ") + command), std::string::npos) << command;

  // Bash completes commands, and settings names from the installed program's own table.
  const fs::path completion = prefix / "share/bash-completion/completions/kivrel";
  auto complete = [&](const std::string& line) {
    return Sh("PATH=" + Quote(prefix / "bin") + ":$PATH bash -c 'source " + completion.string() +
              "; COMP_WORDS=(" + line +
              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kivrel; "
              "echo \"${COMPREPLY[*]}\"'")
        .Out;
  };
  EXPECT_EQ(complete("kivrel test-"), "test-lamps\n");
  EXPECT_EQ(complete("kivrel settings set band3.s"), "band3.sensitivity=\n");
  EXPECT_EQ(complete("kivrel play x --view l"), "lamps\n");

  // The example unit's command line is one the program accepts.
  const std::string unit = ReadAll(prefix / "share/doc/kivrel/examples/kivrel-listen.service");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(unit, m, std::regex("\nExecStart=/usr/bin/kivrel ([^\n]*)\n")));
  std::vector<std::string> args;
  std::istringstream words(m[1].str());
  for (std::string w; words >> w;) args.push_back(w);
  const kivrel::host::ParseResult parsed = kivrel::host::ParseCommandLine(args);
  EXPECT_TRUE(parsed.Ok) << parsed.Error;
  EXPECT_EQ(parsed.Line.Cmd, kivrel::host::Command::Listen);
  (void)dir;
}

TEST(Install, IntoADestdirTheProgramRunsWithWhatCameWithIt) {
  TempDir dir;
  const fs::path dest = dir / "dest";
  Shell install = Sh("DESTDIR=" + Quote(dest) + " " + KIVREL_CMAKE + " --install " +
                     Quote(KIVREL_BINARY_DIR) + " --prefix /opt/kivrel --component kivrel");
  ASSERT_EQ(install.Code, 0) << install.Out;
  const fs::path prefix = dest / "opt/kivrel";
  EXPECT_EQ(FilesUnder(dest), [] {
    std::set<std::string> expected;
    for (const std::string& f : Delivered) expected.insert("opt/kivrel/" + f);
    return expected;
  }()) << "the program's files and nothing else, all below DESTDIR and PREFIX";
  EXPECT_NE(fs::status(prefix / "bin/kivrel").permissions() & fs::perms::others_exec,
            fs::perms::none);
  CheckInstalled(prefix, dir);
}

TEST(Install, TheDebianPackageDependsOnTheLinkedLibrariesAndUnpacksToTheSameTree) {
  TempDir dir;
  const fs::path out = dir / "deb";
  Shell cpack =
      Sh(std::string(KIVREL_CPACK) + " --config " +
         Quote(fs::path(KIVREL_BINARY_DIR) / "CPackConfig.cmake") + " -G DEB -B " + Quote(out));
  ASSERT_EQ(cpack.Code, 0) << cpack.Out;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << cpack.Out;
  EXPECT_EQ(deb.filename().string(), "kivrel_" + std::string(kivrel::host::VersionNumber()) + "_" +
                                         Sh("dpkg --print-architecture | tr -d '\\n'").Out +
                                         ".deb");

  const Shell depends = Sh("dpkg-deb -f " + Quote(deb) + " Depends");
  ASSERT_EQ(depends.Code, 0) << depends.Out;
  // One dependency per library the program links, as dpkg-shlibdeps finds them.
  for (const char* package :
       {"libsndfile1 ", "libpulse0 ", "libfftw3-single3 ", "libgpiod", "libstdc++6 ", "libc6 "})
    EXPECT_NE(depends.Out.find(package), std::string::npos) << package << " in " << depends.Out;
  EXPECT_EQ(depends.Out.find("libgtest"), std::string::npos) << depends.Out;
  EXPECT_EQ(Sh("dpkg-deb -f " + Quote(deb) + " Package").Out, "kivrel\n");

  const fs::path root = dir / "root";
  Shell unpack = Sh("dpkg -x " + Quote(deb) + " " + Quote(root));
  ASSERT_EQ(unpack.Code, 0) << unpack.Out;
  std::set<std::string> expected;
  for (const std::string& f : Delivered) expected.insert("usr/" + f);
  EXPECT_EQ(FilesUnder(root), expected);
  CheckInstalled(root / "usr", dir);
}

}  // namespace
