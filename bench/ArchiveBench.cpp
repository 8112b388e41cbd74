#include "ArchiveBench.h"

#include "ArchiveFate.h"
#include "ArchivePathKind.h"
#include "DynaZipCommand.h"
#include "ResultCodes.h"
#include "ItemFailures.h"
#include "OutOfMemoryExit.h"
#include "TerminateSignal.h"
#include "TimedStop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Answers for the questions an operation asks; nothing is asked interactively.
struct BenchAnswers {
  std::string password;
};
BenchAnswers g_answers;
// What the operation told of single items: which failed and why, which were
// done otherwise than asked.
ItemFailures g_items;
// A Stop the environment asks for (bench/stop-on-slow-disk.sh).
TimedStop* g_stop = nullptr;
// The first file that was there already when nobody could be asked whether to overwrite it.
std::string g_unanswered;

int BenchCallback(int code, const char* text, int percent, void*, OverwriteQueryInfo* info, int, int,
                  std::string* strA, std::string*, int* reply) {
  g_items.Note(code, text, percent);
  // SIGTERM, SIGINT or SIGHUP stop the operation as Stop does.
  if ((g_stop != nullptr && g_stop->pressed()) || TerminateRequested()) return 1;
  switch (code) {
    case EHC_QUERY_PASSWORD:
      if (g_answers.password.empty()) {
        if (reply != nullptr) *reply = EHR_CANCEL;
      } else if (strA != nullptr) {
        *strA = g_answers.password;
      }
      return 0;
    case EHC_QUERY_RENAME:
    case EHC_QUERY_OVERWRITE:
      // Ask mode without anyone to ask: the question is refused, and the end says why.
      if (g_unanswered.empty()) {
        if (info != nullptr && info->targetPath != nullptr) g_unanswered = *info->targetPath;
        else if (text != nullptr) g_unanswered = text;
      }
      if (reply != nullptr) *reply = EHR_CANCEL;
      return 0;
    default:
      return 0;
  }
}

int Usage() {
  std::fputs(
      "usage:\n"
      "  archive-bench list ARCHIVE\n"
      "  archive-bench test ARCHIVE [--password P]\n"
      "  archive-bench extract ARCHIVE FOLDER [--password P] [--overwrite ask|skip|all] [ENTRY-SPEC...]\n"
      "  archive-bench add ARCHIVE [--level 0-9] [--boost] [--password P --encryption zip|aes128|aes192|aes256]\n"
      "                    [--volume-size BYTES] [--action add|update|freshen]\n"
      "                    [--path-mode relative|full|name] FILE...\n"
      "  archive-bench delete ARCHIVE [--exact] ENTRY-SPEC...\n",
      stderr);
  return 2;
}

// Whether a result is the system's refusal (a failed read, a right, a limit) rather than the archive's content.
bool IsSystemCause(int result) {
  return result == AR_IO_ERROR || result == AR_PERMISSION_DENIED || result == AR_NO_RESOURCES;
}

// `afterward`: for a change, what became of the archive when it failed.
// `onlyRead`: the archive of a list or test, which reads nothing else: a system
// cause no entry carries is that archive's, and the line names it.
int Finish(int result, const BenchBackEnd& backEnd, const std::function<std::string()>& afterward = {},
           const std::string& onlyRead = {}) {
  if (g_stop != nullptr) g_stop->Report();
  for (const std::string& warning : g_items.warnings())
    std::fprintf(stderr, "archive-bench: warning: %s\n", warning.c_str());
  if (g_items.warningCount() > g_items.warnings().size())
    std::fprintf(stderr, "archive-bench: warning: ... and %zu more\n",
                 g_items.warningCount() - g_items.warnings().size());
  if (result == 0) return 0;
  const auto text = [&backEnd](int code) {
    return backEnd.errorText ? backEnd.errorText(code) : std::string("failed");
  };
  const std::string doing =
      result == AR_OUT_OF_MEMORY && *NotedActivity() != '\0' ? std::string(" while ") + NotedActivity() : "";
  if (result == AR_CANCELLED && !g_unanswered.empty())
    std::fprintf(stderr,
                 "archive-bench: '%s' is there already, and nobody could be asked whether to overwrite it: "
                 "stopped without overwriting it (code %d)\n",
                 g_unanswered.c_str(), result);
  else if (!onlyRead.empty() && g_items.empty() && IsSystemCause(result))
    std::fprintf(stderr, "archive-bench: '%s': %s (code %d)\n", onlyRead.c_str(), text(result).c_str(), result);
  else
    std::fprintf(stderr, "archive-bench: %s%s (code %d)\n", text(result).c_str(), doing.c_str(), result);
  for (const ItemFailure& failed : g_items.kept())
    std::fprintf(stderr, "archive-bench: '%s': %s\n", failed.name.c_str(),
                 text(failed.code).c_str());
  if (g_items.count() > g_items.kept().size())
    std::fprintf(stderr, "archive-bench: ... and %zu more\n", g_items.count() - g_items.kept().size());
  if (const std::string fate = afterward ? afterward() : std::string(); !fate.empty())
    std::fprintf(stderr, "archive-bench: %s\n", fate.c_str());
  return 1;
}

// Splits options (with their values) from positional arguments.
struct Parsed {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> flags;  // options without a value
  bool bad = false;
};

bool IsFlag(const std::string& option) { return option == "--boost" || option == "--exact"; }

Parsed Parse(const std::vector<std::string>& args, size_t from) {
  Parsed p;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (IsFlag(a)) {
      p.flags.push_back(a);
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (i + 1 >= args.size()) {
        p.bad = true;
        break;
      }
      p.options.emplace_back(a, args[++i]);
    } else {
      p.positional.push_back(a);
    }
  }
  return p;
}

bool Lookup(const std::vector<std::pair<std::string, std::string>>& table, const std::string& key,
            int* value, const std::vector<std::pair<std::string, int>>& choices) {
  for (const auto& [name, v] : choices)
    if (name == key) {
      *value = v;
      return true;
    }
  (void)table;
  return false;
}

// A field of a listing row: control characters escaped, so a name cannot end
// its row or fake another one; a field that holds one has its backslashes
// escaped too, so its escapes read one way. Elsewhere a backslash is shown as
// the one character it is. One pass: the plain run before the first such
// character (usually the whole text) is copied at once.
bool IsSpecial(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c == '\\' || c < 0x20 || c == 0x7f;
}

// Whether any of eight bytes is special, a word at a time (exact for every byte value).
bool AnySpecial(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const auto hasZero = [](uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  const bool below20 = ((w - kOnes * 0x20) & ~w & kHigh) != 0;
  return below20 || hasZero(w ^ (kOnes * '\\')) || hasZero(w ^ (kOnes * 0x7f));
}

size_t PlainLength(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + at, 8);
    if (AnySpecial(w)) break;
  }
  while (at < text.size() && !IsSpecial(text[at])) ++at;
  return at;
}

void AppendField(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  const size_t plain = PlainLength(text);
  const std::string_view rest = text.substr(plain);
  if (std::none_of(rest.begin(), rest.end(), [](char ch) { return ch != '\\' && IsSpecial(ch); })) {
    out.append(text.data(), text.size());
    return;
  }
  out.append(text.data(), plain);
  for (const char ch : rest) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    } else {
      out += ch;
    }
  }
}

void AppendNumber(std::string& out, uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

int List(const Parsed& p, const BenchBackEnd& backEnd) {
  if (p.positional.size() != 1 || !p.options.empty() || !backEnd.list) return Usage();
  // Rows are written as entries arrive, a large block at a time.
  std::string out;
  const auto row = [&out](ArchiveItem&& item) {
    AppendField(out, item.name);
    out += '\t';
    AppendNumber(out, item.originalSize);
    out += '\t';
    AppendNumber(out, item.packedSize);
    out += '\t';
    AppendField(out, item.method);
    out += '\t';
    AppendField(out, item.crc);
    out += '\t';
    AppendField(out, item.date);
    out += '\t';
    AppendField(out, item.attributes);
    out += '\n';
    if (out.size() >= (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  const int rc = backEnd.list(p.positional[0], row, &BenchCallback);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return Finish(rc, backEnd, {}, p.positional[0]);
}

int Test(const Parsed& p, const BenchBackEnd& backEnd) {
  if (p.positional.size() != 1 || !backEnd.test) return Usage();
  for (const auto& [k, v] : p.options) {
    if (k != "--password") return Usage();
    g_answers.password = v;
  }
  return Finish(backEnd.test(p.positional[0], g_answers.password, &BenchCallback), backEnd, {}, p.positional[0]);
}

int Extract(const Parsed& p, const BenchBackEnd& backEnd) {
  if (p.positional.size() < 2 || !backEnd.extract) return Usage();
  BenchExtract request;
  request.archive = p.positional[0];
  request.folder = p.positional[1];
  for (const auto& [k, v] : p.options) {
    if (k == "--password") {
      request.password = v;
    } else if (k != "--overwrite" ||
               !Lookup(p.options, v, &request.overwriteMode, {{"ask", 0}, {"skip", 2}, {"all", 3}})) {
      return Usage();
    }
  }
  g_answers.password = request.password;
  request.entries.assign(p.positional.begin() + 2, p.positional.end());
  request.fileSpec = ZipListText(request.entries);
  if (request.fileSpec.empty()) request.fileSpec = "\"*.*\"";
  return Finish(backEnd.extract(request, &BenchCallback), backEnd);
}

int Add(const Parsed& p, const BenchBackEnd& backEnd) {
  if (p.positional.size() < 2 || !backEnd.add) return Usage();
  BenchAdd request;
  request.archive = p.positional[0];
  request.files.assign(p.positional.begin() + 1, p.positional.end());
  for (const auto& [k, v] : p.options) {
    bool ok = true;
    if (k == "--level") {
      ok = v.size() == 1 && v[0] >= '0' && v[0] <= '9';
      request.level = v[0] - '0';
    } else if (k == "--password") {
      request.password = v;
    } else if (k == "--encryption") {
      ok = Lookup(p.options, v, &request.encryption,
                  {{"zip", 1}, {"aes128", 2}, {"aes192", 3}, {"aes256", 4}});
    } else if (k == "--volume-size") {
      request.volumeSize = v;
    } else if (k == "--action") {
      ok = Lookup(p.options, v, &request.action, {{"add", 4}, {"update", 3}, {"freshen", 1}});
    } else if (k == "--path-mode") {
      ok = Lookup(p.options, v, &request.pathMode, {{"relative", 0}, {"full", 1}, {"name", 2}});
    } else {
      ok = false;
    }
    if (!ok) return Usage();
  }
  for (const auto& flag : p.flags) {
    if (flag != "--boost") return Usage();
    request.boost = true;
  }
  const ArchiveBefore before = ArchiveBeforeChange(request.archive);
  return Finish(backEnd.add(request, &BenchCallback), backEnd,
                [&] { return FailedChangeText(request.archive, before); });
}

int Delete(const Parsed& p, const BenchBackEnd& backEnd) {
  if (p.positional.size() < 2 || !p.options.empty() || !backEnd.remove) return Usage();
  bool exact = false;
  for (const auto& flag : p.flags) {
    if (flag != "--exact") return Usage();
    exact = true;
  }
  const std::vector<std::string> entries(p.positional.begin() + 1, p.positional.end());
  const ArchiveBefore before = ArchiveBeforeChange(p.positional[0]);
  return Finish(backEnd.remove(p.positional[0], ZipListText(entries), entries, exact, &BenchCallback), backEnd,
                [&] { return FailedChangeText(p.positional[0], before); });
}

// An archive the command reads must open; otherwise its name and the file
// system's reason, not a back end's code for an unexpected failure. What is no
// file (a pipe, a device) is never opened: it is refused with its reason further on.
bool ArchiveOpens(const std::string& path) {
  if (RefuseNonFileArchivePath(path) != AR_OK) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  std::fprintf(stderr, "archive-bench: %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

void NoteBenchActivity(int argc, const char* const* argv) {
  if (argc < 2) return;
  const std::string_view command = argv[0];
  const char* doing = command == "list"      ? "listing '"
                      : command == "test"    ? "testing '"
                      : command == "extract" ? "extracting '"
                      : command == "add"     ? "adding to '"
                      : command == "delete"  ? "deleting from '"
                                             : nullptr;
  // The archive is the first argument that is no option or an option's value.
  for (int i = 1; doing != nullptr && i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--boost" || arg == "--exact") continue;
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      ++i;
      continue;
    }
    NoteActivity({doing, arg, "'"});
    return;
  }
}

int RunArchiveBench(const std::vector<std::string>& args, const BenchBackEnd& backEnd) {
  if (args.empty()) return Usage();
  const Parsed p = Parse(args, 1);
  if (p.bad) return Usage();
  const std::string& command = args[0];
  const bool readsArchive = command == "list" || command == "test" || command == "extract" ||
                            command == "delete";
  if (readsArchive && !p.positional.empty() && !ArchiveOpens(p.positional[0])) return 1;
  static TimedStop stop;
  g_stop = &stop;
  if (command == "list") return List(p, backEnd);
  if (command == "test") return Test(p, backEnd);
  if (command == "extract") return Extract(p, backEnd);
  if (command == "add") return Add(p, backEnd);
  if (command == "delete") return Delete(p, backEnd);
  return Usage();
}
