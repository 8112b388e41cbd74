// What the manual, the README and the notes under docs/ tell a reader is held
// against the code itself: a message the help quotes is one a program can show,
// and every environment variable, command-line switch and file location README
// and docs/ name is one the code (or the Makefile) uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "SourceTree.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The string literals of one C++ source, adjacent ones joined as the compiler
// joins them, comments and character literals passed over.
void CollectLiterals(const std::string& code, std::vector<std::string>& out) {
  std::string joined;
  bool open = false;  // `joined` may still take an adjacent literal
  size_t i = 0;
  const auto flush = [&] {
    if (open) out.push_back(joined);
    joined.clear();
    open = false;
  };
  while (i < code.size()) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == '\'') {
      flush();
      for (++i; i < code.size() && code[i] != '\''; ++i)
        if (code[i] == '\\') ++i;
      ++i;
    } else if (c == '"') {
      for (++i; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\' && i + 1 < code.size()) {
          const char e = code[++i];
          joined += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          joined += code[i];
        }
      }
      ++i;
      open = true;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      ++i;
    } else {
      flush();
      ++i;
    }
  }
  flush();
}

// A menu text's mnemonic marks ("&Save") are not part of what the user reads.
std::string WithoutMnemonics(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != ' ') {
      if (text[i + 1] == '&') out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

// Every string of the programs and libraries (tests, fuzzers and benches left out).
struct ProgramStrings {
  std::set<std::string> whole;
  std::string all;  // every literal, one a line

  ProgramStrings() {
    for (const char* room : {"base", "platform", "common", "engine", "explorer", "wizard", "inplace",
                             "shellext", "searchzips", "setup"}) {
      for (const auto& entry : fs::recursive_directory_iterator(kRoot / room)) {
        const std::string path = entry.path().string();
        if (path.find("/tests/") != std::string::npos || path.find("/fuzz/") != std::string::npos)
          continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::vector<std::string> literals;
        CollectLiterals(WholeFile(entry.path()), literals);
        for (const std::string& literal : literals) {
          const std::string shown = WithoutMnemonics(literal);
          whole.insert(literal);
          all += shown;
          all += '\n';
        }
      }
    }
  }
  bool Has(const std::string& part) const { return all.find(part) != std::string::npos; }
  // Within one string, or two whole strings the code puts together ("Uninstall " and the product's name).
  bool Shows(const std::string& text) const {
    if (Has(text)) return true;
    for (size_t i = 1; i < text.size(); ++i)
      if (whole.count(text.substr(0, i)) != 0 && whole.count(text.substr(i)) != 0) return true;
    return false;
  }
  // Found, or made of two strings the code joins (a name and its ending).
  bool Composes(const std::string& part) const {
    if (Has(part)) return true;
    for (size_t i = 1; i < part.size(); ++i)
      if (Has(part.substr(0, i)) && Has(part.substr(i))) return true;
    return false;
  }
};

const ProgramStrings& Strings() {
  static const ProgramStrings strings;
  return strings;
}

std::string HtmlText(std::string html) {
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&ndash;", "-"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  for (const auto& [entity, text] : entities) {
    for (size_t at = html.find(entity); at != std::string::npos; at = html.find(entity, at))
      html.replace(at, std::string(entity).size(), text);
  }
  return html;
}

// The parts of a quoted text a program writes as they are: "..." and the
// placeholder NAME stand for what the program fills in.
std::vector<std::string> LiteralParts(const std::string& quote) {
  std::vector<std::string> parts;
  const std::regex holes(R"(\.\.\.|\bNAME\b)");
  std::sregex_token_iterator it(quote.begin(), quote.end(), holes, -1), end;
  for (; it != end; ++it) {
    std::string part = *it;
    while (!part.empty() && (part.back() == ' ' || part.back() == ',')) part.pop_back();
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Quoted texts of the help that are no program's text, each with the reason.
const std::set<std::string> kNotProgramTexts = {
    "NAME [date].log.html",  // the form of a log page's name, with the parts it gets
    "NUMBER: text",          // the form of a line on standard error
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The user's guide and the design notes it links.
std::string ReadmeAndDocs() {
  std::string text = WholeFile(kRoot / "README.md");
  for (const auto& entry : fs::directory_iterator(kRoot / "docs"))
    if (entry.path().extension() == ".md") text += "\n" + WholeFile(entry.path());
  return text;
}

// The `...` spans of README and docs/, line by line (fenced blocks included as plain lines).
std::vector<std::string> ReadmeSpans() {
  std::vector<std::string> spans;
  for (const std::string& line : Lines(ReadmeAndDocs())) {
    if (line.rfind("```", 0) == 0) continue;
    for (size_t open = line.find('`'); open != std::string::npos;) {
      const size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      spans.push_back(line.substr(open + 1, close - open - 1));
      open = line.find('`', close + 1);
    }
  }
  return spans;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

TEST(DocumentClaims, EveryMessageTheHelpQuotesIsOneAProgramShows) {
  int quotes = 0;
  for (const auto& entry : fs::directory_iterator(kRoot / "resources/help")) {
    if (entry.path().extension() != ".html") continue;
    const std::string text = HtmlText(WholeFile(entry.path()));
    const std::regex quoted("\"([^\"\n]{2,200})\"");
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
      const std::string quote = (*it)[1];
      if (kNotProgramTexts.count(quote) != 0) continue;
      ++quotes;
      for (const std::string& part : LiteralParts(quote))
        EXPECT_TRUE(Strings().Shows(part))
            << entry.path().filename() << " quotes \"" << quote << "\": no program says \"" << part << "\"";
    }
  }
  EXPECT_GT(quotes, 20) << "the help's quotes were not found";
}

TEST(DocumentClaims, EveryVariableSwitchAndPlaceTheReadmeNamesIsUsed) {
  const std::string makefile = WholeFile(kRoot / "Makefile");
  // The benches' knobs are read by their scripts, as ${NAME...}.
  std::string benches;
  for (const auto& entry : fs::directory_iterator(kRoot / "bench"))
    if (entry.path().extension() == ".sh") benches += WholeFile(entry.path());
  const std::regex variable(R"(^\$?([A-Z][A-Z0-9_]*)(=.*)?$)");
  const std::regex placeholder(R"(^(\[.*\]|[A-Z][A-Z.]*)$)");
  // Words of the README's commands that stand for what the user gives.
  const std::set<std::string> kPlaceholders = {"PATH", "ARGS", "FILE"};
  int variables = 0, switches = 0, places = 0;
  for (const std::string& span : ReadmeSpans()) {
    const std::vector<std::string> words = Words(span);
    if (words.empty() || span.find('<') != std::string::npos) continue;
    // Environment (and Makefile) variables: $NAME, NAME=value, or a NAME_WITH_PARTS alone.
    std::smatch m;
    if (words.size() == 1 && std::regex_match(words[0], m, variable)) {
      const std::string name = m[1];
      const bool named = words[0][0] == '$' || m[2].matched || name.find('_') != std::string::npos ||
                         (name.size() >= 4 && kPlaceholders.count(name) == 0);
      if (named) {
        ++variables;
        EXPECT_TRUE(Strings().whole.count(name) != 0 || makefile.find("$(" + name + ")") != std::string::npos ||
                    benches.find("${" + name) != std::string::npos)
            << "README names " << name << ", which nothing reads";
      }
    }
    for (const std::string& word : words) {
      if (words[0] != "make") break;
      if (word.find('=') != std::string::npos && std::regex_match(word, m, variable)) {
        ++variables;
        EXPECT_NE(makefile.find("$(" + std::string(m[1]) + ")"), std::string::npos)
            << "README's command sets " << m[1] << ", which the Makefile does not use";
      }
    }
    // Switches of the suite's own programs, and switches named alone.
    const bool ours = words[0].rfind("Brontal", 0) == 0 || words[0].rfind("build/bin/Brontal", 0) == 0;
    for (size_t i = ours ? 1 : 0; i < words.size(); ++i) {
      const std::string& word = words[i];
      const bool isSwitch = (word.rfind("-", 0) == 0 || word.rfind("/", 0) == 0) && word.size() > 2 &&
                            word.find('/', 1) == std::string::npos && (ours || words.size() == 1);
      if (!isSwitch || std::regex_match(word, placeholder)) continue;
      ++switches;
      const std::string bare = word.substr(word.find_first_not_of("-/"));
      EXPECT_TRUE(Strings().whole.count(word) != 0 || Strings().whole.count(bare) != 0)
          << "README names the switch " << word << ", which no program takes";
    }
    // Places: a user's folder or file, a system file, a file of the suite, a folder of this tree.
    if (span.rfind("~/", 0) == 0 || span.rfind("$XDG_", 0) == 0 || span.rfind("/proc/", 0) == 0) {
      const std::string& place = span;
      ++places;
      if (place[0] == '$') {
        const std::string name = place.substr(1, place.find('/') - 1);
        EXPECT_TRUE(Strings().whole.count(name) != 0) << "README's " << place << ": nothing reads " << name;
      }
      const std::string path = place.substr(place.find('/') + 1);
      for (const auto& component : fs::path(path)) {
        for (const std::string& part : LiteralParts(component.string()))
          EXPECT_TRUE(Strings().Composes(part)) << "README's " << place << ": no program uses \"" << part << "\"";
      }
      continue;
    }
    if (words.size() != 1) continue;
    const std::string& place = words[0];
    if (std::regex_match(place, std::regex(R"([\w.-]+\.(hive|list|CHM|manifest|ctx))"))) {
      ++places;
      EXPECT_TRUE(Strings().Composes(place)) << "README names " << place << ", which no program uses";
    } else if (place.find('/') != std::string::npos && place.rfind("build", 0) != 0) {
      const std::string top = place.substr(0, place.find('/'));
      if (!fs::is_directory(kRoot / top)) continue;  // a word with a slash, not a place here
      ++places;
      EXPECT_TRUE(fs::exists(kRoot / place)) << "README names " << place << ", which is not in the tree";
    }
  }
  EXPECT_GT(variables, 5);
  EXPECT_GT(switches, 3);
  EXPECT_GT(places, 10);
}

// Sentences of the documents that say what the code does, each held against
// the code that does it: the words a document must use, those it must no
// longer use, and what the code holds that makes them true.
TEST(DocumentClaims, SentencesOnBehaviourSayWhatTheCodeDoes) {
  const struct {
    const char* document;
    std::vector<std::string> says, saysNot;
    const char* source;
    std::vector<std::string> sourceHolds;
  } rows[] = {
      // A TAR's named pipes are made, as docs/limits.md says too.
      {"resources/help/formats.html",
       {"a TAR archive's named pipes are made"},
       {"device and pipe entries are not created"},
       "platform/gziptarkit/TarCommands.cpp",
       {"case AE_IFIFO:\n        return extractor_->MakeFifo("}},
      // The pieces of data that grows much make about 5 MiB; no write takes more than 1 MiB.
      {"docs/performance.md",
       {"so that a piece makes about 5 MiB", "each making about 5 MiB", "never more than 1 MiB a write"},
       {"about 10 MiB", "the pieces themselves, 1 MiB a write"},
       "platform/deflate/ParallelInflater.h",
       {"kParallelPieceMakes = 5u << 20;", "kParallelPiece = 1u << 20;"}},
      {"docs/performance.md", {"never more than 1 MiB a write"}, {}, "base/SafeExtract.cpp",
       {"kMostPerCall = 1 << 20;"}},
      // A failed test's box names the first failure and the count.
      {"README.md", {"the result names the\n  entry that failed, or how many failed and the first of them"},
       {"the result names each"}, "common/ItemFailures.cpp", {"\" entries failed; the first: \""}},
      // The settings' encryption is a list whose first choice is none.
      {"README.md", {"\"Encryption Type\" other than \"No Encryption\""}, {}, "explorer/CompressionOptionsPage.cpp",
       {"\"&Encryption Type\"", "TableChoice(box, kEncryptionCombo, kEncryptionChoices)"}},
      {"README.md", {"run as root,\n`machine.hive` is kept in /var/lib/brontal"}, {}, "platform/registry/HiveLocation.cpp",
       {"geteuid() == 0) return \"/var/lib/brontal/\";"}},
      // New ZIP names are appended in place, the old end kept aside.
      {"resources/help/what_is.html", {"by appending them in place"}, {}, "platform/zipkit/ZipKit.h",
       {"names alone are appended to it in place"}},
      {"resources/help/faq.html", {"new names added to a ZIP are appended in place"}, {}, "platform/zipkit/ZipKit.h",
       {"names alone are appended to it in place"}},
      // Each archive found goes to the top of the list.
      {"README.md", {"lists them as found (the last one found at the top)"}, {"newest first"},
       "searchzips/SearchZIPFilesListCtrl.cpp", {"InsertItem(0, "}},
      {"resources/help/findzips.html", {"the last one found at the top"}, {"newest first"},
       "searchzips/SearchZIPFilesListCtrl.cpp", {"InsertItem(0, "}},
      // A file merely named .chm is offered for adding without a question.
      {"README.md", {"a CHM is opened\nonly when it is one, and any other such file is offered for adding"}, {},
       "explorer/operations/CommandLineNames.cpp",
       {"return file_facts::ClassifyPath(path) != PATH_FILE || StartsWith(path, kind->signature);"}},
      // GZIP "adding" writes in the archive's folder.
      {"docs/behaviour.md", {"writes new `.gz` files in the archive's folder"}, {"beside the originals"},
       "engine/gziptar/GzipTarHandler.cpp", {"command.outputFolder = FolderOf(request.archivePath);"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.document) + " against " + row.source);
    const std::string document = WholeFile(kRoot / row.document);
    for (const std::string& words : row.says) EXPECT_NE(document.find(words), std::string::npos) << words;
    for (const std::string& words : row.saysNot) EXPECT_EQ(document.find(words), std::string::npos) << words;
    const std::string source = WholeFile(kRoot / row.source);
    for (const std::string& code : row.sourceHolds) EXPECT_NE(source.find(code), std::string::npos) << code;
  }
}
