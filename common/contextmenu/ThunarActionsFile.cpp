/*
 * Edits a Thunar uca.xml through libxml2, reached via Xml(), while keeping every action that is
 * not ours. Each edit reads the file, parses it, and requires an <actions> root. It then removes
 * matching actions, appends new ones with whitespace text nodes so the output stays indented, and
 * serialises the result. The file is rewritten atomically with its previous permission bits. A
 * file that does not parse is reported as kMalformed and never written. A missing file is seeded
 * from the system config folders when writing, and counts as done when removing.
 */
#include "ThunarActionsFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "FileWriting.h"
#include "RegistrationLibraries.h"
#include "XdgFolders.h"

namespace {

// Frees through the same Xml() table that created the document.
struct FreeDocument {
  void operator()(xmlDoc* doc) const { Xml().xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && Xml().xmlStrcmp(node->name, X(name)) == 0;
}

// Strips spaces, tabs and line breaks from both ends: "\n\tbrontal-zip0\n" gives "brontal-zip0".
std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// Uses only the first <unique-id> child, trimmed. An action without one gives "".
std::string UniqueId(const xmlNode* action) {
  for (const xmlNode* child = action->children; child != nullptr; child = child->next) {
    if (!IsElement(child, "unique-id")) continue;
    xmlChar* content = Xml().xmlNodeGetContent(child);
    std::string id = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    (*Xml().xmlFree)(content);
    return Trimmed(id);
  }
  return {};
}

// Nothing for a file that is not a uca.xml: no parse, or another root.
Document Parse(const std::string& text) {
  // No network, no entity expansion, no DTD loading: the file is only data.
  Document doc(Xml().xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // A null document is how callers learn the text is malformed.
  if (!doc) return doc;
  const xmlNode* root = Xml().xmlDocGetRootElement(doc.get());
  // A well-formed file with any other root is treated as unreadable too.
  if (root == nullptr || !IsElement(root, "actions")) doc.reset();
  return doc;
}

// Goes through Parse so the new document passes the same root check as a read one.
Document NewDocument() {
  const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
  return Parse(empty);
}

// The first system uca.xml that parses, else an empty list.
Document SeedDocument() {
  // Folders are tried in order; unreadable or unparsable files are skipped.
  for (const std::string& folder : shell::ConfigDirs()) {
    if (const auto text = ReadWholeFile(folder + "/Thunar/uca.xml")) {
      if (Document doc = Parse(*text)) return doc;
    }
  }
  return NewDocument();
}

void RemoveNode(xmlNode* node) {
  // The indentation before it goes too, so the file keeps its shape.
  xmlNode* before = node->prev;
  // Only a whitespace-only sibling is dropped; a comment before the action stays.
  if (before != nullptr && Xml().xmlIsBlankNode(before)) {
    Xml().xmlUnlinkNode(before);
    Xml().xmlFreeNode(before);
  }
  Xml().xmlUnlinkNode(node);
  Xml().xmlFreeNode(node);
}

int RemoveActions(xmlDoc* doc, const std::function<bool(const std::string&)>& ours) {
  int removed = 0;
  xmlNode* root = Xml().xmlDocGetRootElement(doc);
  for (xmlNode* child = root->children; child != nullptr;) {
    // Taken before RemoveNode frees the child, which also unlinks it from the list.
    xmlNode* next = child->next;
    if (IsElement(child, "action") && ours(UniqueId(child))) {
      RemoveNode(child);
      ++removed;
    }
    child = next;
  }
  return removed;
}

// Only <action> elements count, not whitespace or comments, so a file holding just comments counts
// as empty.
int CountActions(xmlDoc* doc) {
  int count = 0;
  for (xmlNode* child = Xml().xmlDocGetRootElement(doc)->children; child != nullptr; child = child->next)
    count += IsElement(child, "action") ? 1 : 0;
  return count;
}

// Each child gets a preceding "\n\t" so it sits on its own indented line. xmlNewTextChild escapes
// the value's markup characters.
void AddText(xmlNode* parent, const char* name, const std::string& value) {
  Xml().xmlAddChild(parent, Xml().xmlNewText(X("\n\t")));
  Xml().xmlNewTextChild(parent, nullptr, X(name), X(value.c_str()));
}

void AddFlag(xmlNode* parent, const char* name) {
  Xml().xmlAddChild(parent, Xml().xmlNewText(X("\n\t")));
  Xml().xmlNewChild(parent, nullptr, X(name), nullptr);
}

void AppendAction(xmlDoc* doc, const ThunarAction& action) {
  xmlNode* root = Xml().xmlDocGetRootElement(doc);
  // Keep the closing tag on its own line.
  xmlNode* last = Xml().xmlGetLastChild(root);
  // The blank text before </actions> is replaced. For "<actions>\n</actions>", the "\n" goes, then
  // "\n", the action and "\n" follow, leaving the closing tag on its own line.
  if (last != nullptr && Xml().xmlIsBlankNode(last)) {
    Xml().xmlUnlinkNode(last);
    Xml().xmlFreeNode(last);
  }
  Xml().xmlAddChild(root, Xml().xmlNewText(X("\n")));
  xmlNode* node = Xml().xmlNewChild(root, nullptr, X("action"), nullptr);
  AddText(node, "icon", action.icon);
  AddText(node, "name", action.name);
  AddText(node, "submenu", action.submenu);
  AddText(node, "unique-id", action.uniqueId);
  AddText(node, "command", action.command);
  AddText(node, "description", action.description);
  AddText(node, "range", action.range);
  AddText(node, "patterns", action.patterns);
  if (action.directories) AddFlag(node, "directories");
  // These five kinds are added to every action; directories only when asked.
  for (const char* kind : {"audio-files", "image-files", "other-files", "text-files", "video-files"})
    AddFlag(node, kind);
  Xml().xmlAddChild(node, Xml().xmlNewText(X("\n")));
  Xml().xmlAddChild(root, Xml().xmlNewText(X("\n")));
}

ThunarEditResult Save(xmlDoc* doc, const std::string& file, mode_t mode, std::string* error) {
  xmlChar* buffer = nullptr;
  int size = 0;
  // UTF-8 output; a null buffer means serialisation failed.
  Xml().xmlDocDumpMemoryEnc(doc, &buffer, &size, "UTF-8");
  if (buffer == nullptr) {
    *error = "cannot serialise " + file;
    return ThunarEditResult::kFailed;
  }
  const std::string text(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
  (*Xml().xmlFree)(buffer);
  // The call returns an errno value, with 0 meaning success; strerror turns it into text.
  if (const int failure = WriteFileAtomically(file, text, mode); failure != 0) {
    *error = "cannot write " + file + ": " + std::strerror(failure);
    return ThunarEditResult::kFailed;
  }
  return ThunarEditResult::kDone;
}

mode_t ExistingMode(const std::string& file) {
  struct stat st {};
  // Keeps all permission bits, including set-id and sticky bits, of an existing file. A new file
  // gets 0644.
  return stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

// rfind from position 0 tests only for the prefix.
bool IsOwnId(const std::string& id) { return id.rfind(kOwnActionPrefix, 0) == 0; }

}  // namespace

ThunarEditResult WriteThunarActions(const std::string& file, const std::vector<ThunarAction>& actions,
                                    bool* created, std::string* error) {
  Document doc;
  struct stat st {};
  *created = lstat(file.c_str(), &st) != 0 && errno == ENOENT;
  if (*created) {
    doc = SeedDocument();
  } else {
    const auto text = ReadWholeFile(file);
    if (!text) {
      *error = "cannot read " + file;
      return ThunarEditResult::kFailed;
    }
    doc = Parse(*text);
    if (!doc) {
      *error = file + " is not a readable list of custom actions; left unchanged";
      return ThunarEditResult::kMalformed;
    }
  }
  // Ours are removed first, wherever they sat, and re-added at the end in the given order, so
  // registering twice gives the same text.
  RemoveActions(doc.get(), IsOwnId);
  for (const ThunarAction& action : actions) AppendAction(doc.get(), action);
  return Save(doc.get(), file, ExistingMode(file), error);
}

ThunarEditResult RemoveThunarActions(const std::string& file, const std::vector<std::string>& ids,
                                     bool deleteWhenEmpty, std::string* error) {
  const auto text = ReadWholeFile(file);
  // An unreadable file is fine only if it is truly absent.
  if (!text) {
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0 && errno == ENOENT) return ThunarEditResult::kDone;
    *error = "cannot read " + file;
    return ThunarEditResult::kFailed;
  }
  Document doc = Parse(*text);
  if (!doc) {
    *error = file + " is not a readable list of custom actions; left unchanged";
    return ThunarEditResult::kMalformed;
  }
  const int removed = RemoveActions(doc.get(), [&](const std::string& id) {
    // An empty id never matches, so actions without a unique-id are never removed.
    return !id.empty() && std::find(ids.begin(), ids.end(), id) != ids.end();
  });
  // A link the user put in its place is theirs, whatever we once created.
  struct stat st {};
  const bool link = lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  // Deletion needs the file to hold no action at all, the user's included.
  if (deleteWhenEmpty && !link && CountActions(doc.get()) == 0) {
    // ENOENT means it is already gone, which counts as done.
    if (unlink(file.c_str()) == 0 || errno == ENOENT) return ThunarEditResult::kDone;
    *error = "cannot delete " + file + ": " + std::strerror(errno);
    return ThunarEditResult::kFailed;
  }
  // If nothing matched, the file is left untouched rather than re-serialised.
  if (removed == 0) return ThunarEditResult::kDone;
  return Save(doc.get(), file, ExistingMode(file), error);
}
