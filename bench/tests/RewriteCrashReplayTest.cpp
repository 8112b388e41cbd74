// A crash at any moment of a rewrite, replayed from a trace: strace records
// every create, write, truncate, sync, link, rename and unlink a TAR, an LHA
// and a ZIP rewrite make in the archive's folder; each prefix of them is
// replayed with what was not yet synced dropped, or torn half way (a power
// loss), into a folder of its own. After the suite's next look there, the
// archive is byte for byte the one before the change or the one after it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

int SilentShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A file as the disk may hold it: what was synced, and the changes since.
struct Traced {
  std::string synced;
  std::vector<std::pair<int64_t, std::string>> since;  // a write at an offset, or a truncate (-1, length)

  std::string Now(size_t changes, bool tearLast) const {
    std::string out = synced;
    for (size_t i = 0; i < changes && i < since.size(); ++i) {
      const auto& [at, data] = since[i];
      if (at < 0) {
        out.resize(std::stoull(data));
        continue;
      }
      const std::string part = tearLast && i + 1 == changes ? data.substr(0, data.size() / 2) : data;
      if (out.size() < static_cast<size_t>(at) + part.size()) out.resize(static_cast<size_t>(at) + part.size());
      out.replace(static_cast<size_t>(at), part.size(), part);
    }
    return out;
  }
};

// The folder as the trace leaves it after each step.
class TracedFolder {
 public:
  explicit TracedFolder(const fs::path& folder) : folder_(folder.string() + "/") {
    for (const auto& entry : fs::directory_iterator(folder)) {
      files_.push_back({WholeFile(entry.path()), {}});
      names_[entry.path().filename().string()] = files_.size() - 1;
    }
  }

  // Applies one line of strace's output (-f -y -xx); false when it is not understood.
  void Apply(const std::string& line) {
    std::string pid, call, args, result;
    if (!Split(line, &pid, &call, &args, &result) || result.rfind("-1", 0) == 0 || result == "?") return;
    const std::vector<std::string> a = Arguments(args);
    // A descriptor's file, from the path strace gives it (threads share
    // descriptors, and a sync may run on a copy of one).
    const auto fileOf = [&](const std::string& fdArg) -> long {
      const std::string fd = fdArg.substr(0, fdArg.find('<'));
      const long file = FileAt(fdArg);
      if (file >= 0) fds_[fd] = static_cast<size_t>(file);
      return file;
    };
    if ((call == "openat" || call == "open") && a.size() >= 2) {
      const std::string path = call == "openat" ? Resolved(a[0], Unquoted(a[1])) : Unquoted(a[0]);
      const std::string flags = call == "openat" ? a[2] : a[1];
      const std::string fd = result.substr(0, result.find('<'));
      fds_.erase(fd);
      positions_.erase(fd);
      if (flags.find("O_TMPFILE") != std::string::npos) {
        if (path + "/" != folder_) return;
        files_.push_back({});
        fds_[fd] = files_.size() - 1;
        nameless_[Decorated(result)] = files_.size() - 1;
        ++steps_;
        return;
      }
      const std::string name = Inside(path);
      if (name.empty()) return;
      if (!names_.count(name)) {
        files_.push_back({});
        names_[name] = files_.size() - 1;
        ++steps_;
      } else if (flags.find("O_TRUNC") != std::string::npos) {
        files_[names_[name]].since.push_back({-1, "0"});
        ++steps_;
      }
      fds_[fd] = names_[name];
    } else if (call == "close" && !a.empty()) {
      fds_.erase(a[0].substr(0, a[0].find('<')));
    } else if (call == "lseek" && a.size() == 3 && fileOf(a[0]) >= 0) {
      positions_[a[0].substr(0, a[0].find('<'))] = std::stoll(result);
    } else if ((call == "write" || call == "pwrite64" || call == "writev" || call == "pwritev") && fileOf(a[0]) >= 0) {
      const std::string key = a[0].substr(0, a[0].find('<'));
      std::string data;
      for (size_t i = 1; i < a.size(); ++i)
        if (a[i].find('"') != std::string::npos) data += Unquoted(a[i].substr(a[i].find('"')));
      data.resize(std::min(data.size(), static_cast<size_t>(std::stoull(result))));
      const bool positioned = call[0] == 'p';
      const int64_t at = positioned ? std::stoll(a.back()) : positions_[key];
      if (!positioned) positions_[key] = at + static_cast<int64_t>(data.size());
      files_[static_cast<size_t>(fileOf(a[0]))].since.push_back({at, data});
      ++steps_;
    } else if (call == "ftruncate" && a.size() == 2 && fileOf(a[0]) >= 0) {
      files_[static_cast<size_t>(fileOf(a[0]))].since.push_back({-1, a[1]});
      ++steps_;
    } else if ((call == "fsync" || call == "fdatasync") && fileOf(a[0]) >= 0) {
      Traced& file = files_[static_cast<size_t>(fileOf(a[0]))];
      file.synced = file.Now(file.since.size(), false);
      file.since.clear();
      ++syncs_;
      ++steps_;
    } else if (call == "linkat" && a.size() >= 4) {
      const std::string from = Unquoted(a[1]), name = Inside(Resolved(a[2], Unquoted(a[3])));
      if (name.empty()) return;
      const std::string own = "/proc/self/fd/";
      long file = -1;
      if (from.rfind(own, 0) == 0 && fds_.count(from.substr(own.size()))) file = static_cast<long>(fds_[from.substr(own.size())]);
      else if (names_.count(Inside(Resolved(a[0], from)))) file = static_cast<long>(names_[Inside(Resolved(a[0], from))]);
      if (file < 0) return;
      names_[name] = static_cast<size_t>(file);
      ++steps_;
    } else if ((call == "rename" || call == "renameat" || call == "renameat2") && a.size() >= 2) {
      const bool at = call != "rename";
      const std::string from = Inside(at ? Resolved(a[0], Unquoted(a[1])) : Unquoted(a[0]));
      const std::string to = Inside(at ? Resolved(a[2], Unquoted(a[3])) : Unquoted(a[1]));
      if (from.empty() || to.empty() || !names_.count(from)) return;
      names_[to] = names_[from];
      names_.erase(from);
      ++renames_;
      ++steps_;
    } else if ((call == "unlink" || call == "unlinkat") && !a.empty()) {
      const std::string name = Inside(call == "unlinkat" ? Resolved(a[0], Unquoted(a[1])) : Unquoted(a[0]));
      if (names_.erase(name) > 0) ++steps_;
    }
  }

  // The folder's files with what was not synced dropped, or torn: half its
  // changes, the last of them half written.
  std::map<std::string, std::string> Crashed(bool torn) const {
    std::map<std::string, std::string> out;
    for (const auto& [name, file] : names_) {
      const Traced& f = files_[file];
      out[name] = torn ? f.Now((f.since.size() + 1) / 2, true) : f.synced;
    }
    return out;
  }

  int steps() const { return steps_; }
  int syncs() const { return syncs_; }
  int renames() const { return renames_; }

 private:
  // "PID call(args) = result", a call that completed.
  static bool Split(const std::string& line, std::string* pid, std::string* call, std::string* args,
                    std::string* result) {
    const size_t space = line.find(' ');
    const size_t open = line.find('(', space);
    const size_t equals = line.rfind(") = ");
    if (space == std::string::npos || open == std::string::npos || equals == std::string::npos || equals < open)
      return false;
    *pid = line.substr(0, space);
    const size_t name = line.find_first_not_of(' ', space);
    *call = line.substr(name, open - name);
    *args = line.substr(open + 1, equals - open - 1);
    *result = line.substr(equals + 4);
    return call->find_first_of(" <") == std::string::npos;
  }

  // The top-level arguments, split at commas outside quotes, brackets and braces.
  static std::vector<std::string> Arguments(const std::string& args) {
    std::vector<std::string> out(1);
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const char c = args[i];
      if (quoted) {
        if (c == '\\') out.back() += args[i++];
        else if (c == '"') quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '[' || c == '{' || c == '<') {
        ++depth;
      } else if (c == ']' || c == '}' || c == '>') {
        --depth;
      } else if (c == ',' && depth == 0) {
        out.emplace_back();
        if (i + 1 < args.size() && args[i + 1] == ' ') ++i;
        continue;
      }
      if (i < args.size()) out.back() += args[i];
    }
    return out;
  }

  // `text` with each \xHH (-xx writes every byte so) made its byte again.
  static std::string Decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
        out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  // The bytes of every quoted string in `text`, joined.
  static std::string Unquoted(const std::string& text) {
    std::string out;
    for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
      const size_t close = text.find('"', open + 1);
      if (close == std::string::npos) break;
      out += Decoded(text.substr(open + 1, close - open - 1));
      open = close + 1;
    }
    return out;
  }

  // A path given relative to a folder descriptor ("3</tmp/x>" or "AT_FDCWD</cwd>").
  static std::string Resolved(const std::string& dirArg, const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    const size_t open = dirArg.find('<');
    return open == std::string::npos ? path : Decoded(dirArg.substr(open + 1, dirArg.rfind('>') - open - 1)) + "/" + path;
  }

  // The path in a descriptor's "N</path>" (-y), decoded.
  static std::string Decorated(const std::string& fdArg) {
    const size_t open = fdArg.find('<'), close = fdArg.rfind('>');
    return open == std::string::npos || close == std::string::npos || close < open
               ? std::string()
               : Decoded(fdArg.substr(open + 1, close - open - 1));
  }

  // The traced file a descriptor argument names: a nameless one by its
  // "#inode", a named one by its name now; -1 for one elsewhere or removed.
  long FileAt(const std::string& fdArg) const {
    const std::string path = Decorated(fdArg);
    if (const auto it = nameless_.find(path); it != nameless_.end()) return static_cast<long>(it->second);
    if (fdArg.find(">(deleted)") != std::string::npos) return -1;
    const auto it = names_.find(Inside(path));
    return it == names_.end() ? -1 : static_cast<long>(it->second);
  }

  // The name in the traced folder, empty for a path elsewhere.
  std::string Inside(const std::string& path) const {
    if (path.rfind(folder_, 0) != 0 || path.find('/', folder_.size()) != std::string::npos) return {};
    return path.substr(folder_.size());
  }

  std::string folder_;
  std::vector<Traced> files_;
  std::map<std::string, size_t> names_;
  std::map<std::string, size_t> fds_;
  std::map<std::string, size_t> nameless_;  // by "/folder/#inode"
  std::map<std::string, int64_t> positions_;
  int steps_ = 0, syncs_ = 0, renames_ = 0;
};

TEST(RewriteCrashReplay, EveryPrefixOfARewriteIsBeforeOrAfterAtTheNextLook) {
  if (SilentShell("strace -qq -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot trace here";
  char pattern[] = "/tmp/rewrite-replay-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  const fs::path sources = root / "sources";
  fs::create_directories(sources);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    std::ofstream out(sources / name);
    for (int i = 0; i < 300; ++i) out << name << " line " << i << '\n';
  }
  const struct {
    std::string archive;
    std::vector<std::string> change;  // after the archive's path
  } cases[] = {
      {"k.tar", {"delete", "a.txt"}},
      {"k.lzh", {"add", (sources / "b.txt").string()}},  // replaces b.txt
      {"k.zip", {"delete", "a.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const fs::path folder = root / ("traced-" + c.archive);
    fs::create_directories(folder);
    const std::string archive = (folder / c.archive).string();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      ASSERT_EQ(SilentShell("'" + kBench + "' add '" + archive + "' '" + (sources / name).string() + "'"), 0);
    std::ofstream(sources / "b.txt", std::ios::app) << "changed\n";
    const std::string before = WholeFile(archive);
    TracedFolder traced(folder);
    const fs::path trace = root / (c.archive + ".trace");
    // The sanitized build's leak check cannot run under ptrace.
    std::string command = "env ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 strace -f -qq -y -xx -s 16777216 -o '" +
                          trace.string() +
                          "' -e trace=open,openat,close,lseek,write,pwrite64,writev,pwritev,ftruncate,fsync,"
                          "fdatasync,link,linkat,rename,renameat,renameat2,unlink,unlinkat '" +
                          kBench + "' " + c.change[0] + " '" + archive + "'";
    for (size_t i = 1; i < c.change.size(); ++i) command += " '" + c.change[i] + "'";
    ASSERT_EQ(SilentShell(command), 0);
    const std::string after = WholeFile(archive);
    ASSERT_NE(before, after);

    // Calls another thread interrupted are joined with their ends.
    std::ifstream lines(trace);
    std::map<std::string, std::string> unfinished;
    std::set<std::string> looked;
    int prefixes = 0;
    const auto replay = [&](bool torn) {
      const auto state = traced.Crashed(torn);
      const auto it = state.find(c.archive);
      const std::string key = (it == state.end() ? std::string("-") : it->second) + '\0' +
                              (state.count("." + c.archive + ".brontal-journal")
                                   ? state.at("." + c.archive + ".brontal-journal")
                                   : std::string());
      ++prefixes;
      if (!looked.insert(key).second) return;
      // A folder of its own holding that state; the next look is a test there.
      const fs::path copy = root / "replayed";
      fs::remove_all(copy);
      fs::create_directories(copy);
      for (const auto& [name, bytes] : state) std::ofstream(copy / name, std::ios::binary) << bytes;
      const int tested = SilentShell("'" + kBench + "' test '" + (copy / c.archive).string() + "'");
      const std::string now = WholeFile(copy / c.archive);
      EXPECT_TRUE(now == before || now == after)
          << "step " << traced.steps() << (torn ? ", torn" : ", dropped") << ": " << now.size() << " bytes";
      EXPECT_EQ(tested, 0) << "step " << traced.steps();
    };
    replay(false);
    for (std::string line; std::getline(lines, line);) {
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const std::string pid = line.substr(0, space);
      if (line.find(" <unfinished ...>") != std::string::npos) {
        unfinished[pid] = line.substr(0, line.find(" <unfinished ...>"));
        continue;
      }
      if (const size_t resumed = line.find(" resumed>"); resumed != std::string::npos && unfinished.count(pid)) {
        line = unfinished[pid] + line.substr(resumed + 9);
        unfinished.erase(pid);
      }
      const int steps = traced.steps();
      traced.Apply(line);
      if (traced.steps() == steps) continue;
      replay(false);
      replay(true);
    }
    EXPECT_GT(traced.syncs(), 0) << "the trace was not read";
    EXPECT_GT(traced.renames(), 0) << "the trace was not read";
    EXPECT_GE(prefixes, 10);
    EXPECT_TRUE(traced.Crashed(false).at(c.archive) == after) << "the replay ends where the change ended";
  }
  fs::remove_all(root);
}

}  // namespace
