// Holds a window up against its help: the topic its Help asks for is read from
// the compiled help built beside the programs, and every control label of the
// window (buttons, check and radio boxes, group titles, page tabs and the
// short texts that name fields) must be named on that page.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "ChmArchive.h"
#include "HelpViewer.h"
#include "TestPaths.h"

namespace help_coverage {

inline const std::string& HelpFile() {
  static const std::string path = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerHlp.CHM";
  return path;
}

// Blanks folded to one, ends trimmed.
inline std::string Squeeze(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text a reader sees on a page: tags dropped, the usual entities decoded.
inline std::string VisibleText(const std::string& html) {
  std::string text;
  bool inTag = false;
  for (const char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false, text += ' ';
    else if (!inTag) text += c;
  }
  const std::pair<const char*, const char*> entities[] = {
      {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&hellip;", "..."},
      {"&rarr;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  return Squeeze(text);
}

// The page of a topic ("page.html#anchor"); empty when the help has no such page.
inline std::string PageSource(const std::string& topic) {
  ChmArchive archive;
  if (archive.Open(HelpFile()) != 0) return {};
  const ChmEntry* entry = archive.Find("/" + topic.substr(0, topic.find('#')));
  std::vector<uint8_t> bytes;
  if (entry == nullptr || archive.Read(*entry, bytes) != 0) return {};
  return std::string(bytes.begin(), bytes.end());
}

// A label as a reader finds it in a sentence: without its mnemonic, the colon
// or dots that end it and the blanks around it.
inline std::string Plain(const wxString& label) {
  std::string text = Squeeze(wxControl::RemoveMnemonics(label).utf8_string());
  while (!text.empty() && (text.back() == ':' || text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// The control labels of `window` and the windows inside it that are shown;
// `values` are the ids of texts that show what the machine has (a program's
// name), not a label.
inline void CollectLabels(wxWindow* window, std::vector<std::string>& labels, const std::vector<int>& values = {}) {
  if (std::find(values.begin(), values.end(), window->GetId()) != values.end()) return;
  auto add = [&labels](const wxString& label) {
    const std::string text = Plain(label);
    const bool hasLetter = std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    if (hasLetter && std::find(labels.begin(), labels.end(), text) == labels.end()) labels.push_back(text);
  };
  if (dynamic_cast<wxButton*>(window) || dynamic_cast<wxCheckBox*>(window) ||
      dynamic_cast<wxRadioButton*>(window)) {
    add(window->GetLabel());
  } else if (dynamic_cast<wxStaticBox*>(window)) {
    // A group titled with a quoted name ("UnZip 'a.zip' to") shows a value.
    if (!window->GetLabel().Contains("'")) add(window->GetLabel());
  } else if (auto* text = dynamic_cast<wxStaticText*>(window)) {
    // The short texts that name fields; long hints and the values a window
    // shows (paths, counts, quoted names) are not control labels.
    const std::string label = Plain(text->GetLabel());
    const bool value = label.find_first_of("/0123456789'") != std::string::npos;
    if (label.size() <= 48 && !value) add(text->GetLabel());
  } else if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
    for (size_t i = 0; i < book->GetPageCount(); ++i) add(book->GetPageText(i));
  }
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel() && child->IsShown()) CollectLabels(child, labels, values);
}

inline std::vector<std::string> Labels(wxWindow* window, const std::vector<int>& values = {}) {
  std::vector<std::string> labels;
  CollectLabels(window, labels, values);
  return labels;
}

// The labels of `window` its help page does not name.
inline std::vector<std::string> Unnamed(wxWindow* window, const std::string& topic, const std::vector<int>& values = {}) {
  const std::string page = VisibleText(PageSource(topic));
  std::vector<std::string> missing;
  for (const std::string& label : Labels(window, values))
    if (page.find(label) == std::string::npos) missing.push_back(label);
  return missing;
}

// Catches what the help is asked to show while it lives: each topic as
// "page.html#anchor" (the file part of the address dropped).
class TopicRecorder {
 public:
  TopicRecorder() {
    SetHelpViewer([this](const std::string& address) {
      const size_t split = address.rfind("::/");
      topics_.push_back(split == std::string::npos ? std::string() : address.substr(split + 3));
      return true;
    });
  }
  ~TopicRecorder() { SetHelpViewer(nullptr); }
  TopicRecorder(const TopicRecorder&) = delete;
  TopicRecorder& operator=(const TopicRecorder&) = delete;

  // The topic asked for last, forgotten once read; empty when none was.
  std::string Take() {
    std::string last = topics_.empty() ? std::string() : topics_.back();
    topics_.clear();
    return last;
  }

 private:
  std::vector<std::string> topics_;
};

// What is wrong with `window`'s help when its Help asked for `topic`: no topic,
// a topic the help lacks (page or anchor), or labels the page leaves out.
inline std::string Problems(wxWindow* window, const std::string& topic, const std::vector<int>& values = {}) {
  if (topic.empty()) return "its Help asked for no topic";
  const std::string source = PageSource(topic);
  if (source.empty()) return "the help has no page " + topic;
  const size_t hash = topic.find('#');
  if (hash != std::string::npos) {
    const std::string anchor = topic.substr(hash + 1);
    if (source.find("name=\"" + anchor + "\"") == std::string::npos &&
        source.find("id=\"" + anchor + "\"") == std::string::npos)
      return "the page has no anchor " + anchor;
  }
  std::string problems;
  for (const std::string& label : Unnamed(window, topic, values)) problems += "\n  not named on " + topic + ": " + label;
  return problems;
}

}  // namespace help_coverage
