// Entry names stored without a declared encoding (ZIP without the UTF-8 flag,
// CAB, LHA, ARJ, RAR before 5, TAR names that are not UTF-8): one encoding is decided per archive from all of
// its non-ASCII names together, so every name of the archive reads alike in the
// listing, the tree, extraction, search and delete.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The system that wrote a name, where the format records it: DOS and Windows
// write their OEM or ANSI code page, Unix its locale's charset.
enum class NameHost { Unknown, Dos, Unix };

class LegacyNameDecoder {
 public:
  // The user's locale (LC_ALL, LC_CTYPE, LANG) breaks ties.
  LegacyNameDecoder();
  // `locale` as "ja_JP.UTF-8"; empty for none.
  explicit LegacyNameDecoder(std::string_view locale);
  ~LegacyNameDecoder();
  LegacyNameDecoder(const LegacyNameDecoder&) = delete;
  LegacyNameDecoder& operator=(const LegacyNameDecoder&) = delete;

  // Takes a stored name into the decision; call for every name before the first
  // Decode. ASCII names say nothing and cost nothing; past a sample of some
  // kilobytes further names are not needed.
  void Add(std::string_view raw, NameHost host);

  // The UTF-8 text of a stored name, in the archive's encoding (decided on the
  // first call). A name that encoding cannot read, or reads only as rare
  // characters and symbols where another of the host's encodings reads it as
  // common text, is read in that other one. Bytes never become "/" or ".":
  // separators are found in the decoded text.
  std::string Decode(std::string_view raw, NameHost host);

  // True when valid UTF-8 reads as characters names are not written in: C1
  // controls, symbols, rare Latin letters, IPA letters, spacing modifiers, a
  // combining mark on no letter, rare CJK. Bytes of a legacy code often do.
  static bool Utf8ReadingIsUnlikely(std::string_view utf8);
  // A stored name that is valid UTF-8 in an archive whose other names are
  // not: read in the archive's encoding where its UTF-8 reading is unlikely
  // and that encoding reads it clearly as text, else its UTF-8 text.
  std::string DecodeUtf8Name(std::string_view raw, NameHost host);

  // The encoding decided ("CP932", "KOI8-R"; "ASCII" when no name needed one).
  const std::string& Encoding();

 private:
  struct State;
  void Decide();
  std::unique_ptr<State> state_;
};
