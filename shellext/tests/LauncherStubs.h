// The launcher copied beside recording stand-ins of the programs it starts.
#pragma once

#include "CntxMenuTestSupport.h"
#include "WholeFile.h"

namespace cntxmenu_test {

// A recording stand-in for a program the launcher starts: it writes its
// arguments, a copy of a list file it is given with the list's and its folder's
// modes, then a "done" mark; every start adds its first argument to "starts".
inline constexpr char kRecordingStub[] = R"SH(#!/bin/sh
out="$(dirname "$0")/$(basename "$0").record"
mkdir -p "$out"
printf '%s\n' "$1" >> "$out/starts"
for a in "$@"; do printf '%s\n' "$a"; done > "$out/argv"
case "$1" in
  */_brontal_inplace_list-*.ctx)
    cp "$1" "$out/list"
    stat -c %a "$1" "$(dirname "$1")" > "$out/modes"
    rm -f "$1";;
esac
touch "$out/done"
)SH";

struct StartRecord {
  std::vector<std::string> argv;
  std::string list;   // the list file's bytes, when one was given
  std::string modes;  // "600\n700\n" for a private list
};

// The launcher copied into a folder of its own beside recording stubs of the
// in-place program and the explorer, so it starts them and nothing else.
class LauncherBesideStubs {
 public:
  explicit LauncherBesideStubs(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    fs::copy_file(CNTXMENU_LAUNCHER, launcher(), fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(CNTXMENU_LAUNCHER).parent_path() / "brontal-cntxmenu.svg",
                  folder_ / "brontal-cntxmenu.svg", fs::copy_options::overwrite_existing);
    for (const char* program : {"BrontalInPlace", "BrontalExplorer"}) {
      WriteText(folder_ / program, kRecordingStub);
      fs::permissions(folder_ / program, fs::perms::owner_all);
    }
  }
  fs::path launcher() const { return folder_ / "BrontalInPlaceCntxMenu"; }

  // The record of `program`, waiting a few seconds for it to finish.
  std::optional<StartRecord> Record(const std::string& program) const {
    const fs::path out = folder_ / (program + ".record");
    for (int i = 0; i < 500 && !fs::exists(out / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(out / "done")) return std::nullopt;
    StartRecord record;
    std::istringstream argv(WholeFile(out / "argv"));
    for (std::string line; std::getline(argv, line);) record.argv.push_back(line);
    if (fs::exists(out / "list")) record.list = WholeFile(out / "list");
    if (fs::exists(out / "modes")) record.modes = WholeFile(out / "modes");
    return record;
  }
  bool Started(const std::string& program) const {
    return fs::exists(folder_ / (program + ".record"));
  }
  // The first argument of every start of `program`, in order.
  std::vector<std::string> Starts(const std::string& program) const {
    std::istringstream lines(WholeFile(folder_ / (program + ".record") / "starts"));
    std::vector<std::string> starts;
    for (std::string line; std::getline(lines, line);) starts.push_back(line);
    return starts;
  }
  void ClearRecords() const {
    for (const char* program : {"BrontalInPlace", "BrontalExplorer"})
      fs::remove_all(folder_ / (std::string(program) + ".record"));
  }

 private:
  fs::path folder_;
};

}  // namespace cntxmenu_test
