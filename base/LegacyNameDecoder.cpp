#include "LegacyNameDecoder.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "TextCodec.h"

namespace {

// How a candidate's bytes form characters; the multi-byte ones are scored by
// where a character lies in its code table (common or rare characters).
enum class Form { SingleByte, Utf8, ShiftJis, EucJp, Gbk, Big5, Uhc };

// The language groups the locale's tie-break speaks of.
enum class Group { Western, Central, Cyrillic, Japanese, SimplifiedChinese, TraditionalChinese, Korean, Any };

enum HostBits : unsigned { kDos = 1, kUnix = 2 };

struct Candidate {
  const char* name;  // as iconv knows it, and as Encoding() reports it
  Form form;
  unsigned hosts;    // the systems that write names in it
  Group group;
};

// In order of preference when two read the names equally well.
constexpr std::array<Candidate, 16> kCandidates = {{
    {"UTF-8", Form::Utf8, kDos | kUnix, Group::Any},
    {"CP437", Form::SingleByte, kDos, Group::Western},
    {"CP850", Form::SingleByte, kDos, Group::Western},
    {"CP1252", Form::SingleByte, kDos, Group::Western},
    {"ISO-8859-1", Form::SingleByte, kUnix, Group::Western},
    {"CP1250", Form::SingleByte, kDos, Group::Central},
    {"ISO-8859-2", Form::SingleByte, kUnix, Group::Central},
    {"CP866", Form::SingleByte, kDos, Group::Cyrillic},
    {"CP1251", Form::SingleByte, kDos, Group::Cyrillic},
    {"KOI8-R", Form::SingleByte, kUnix, Group::Cyrillic},
    {"ISO-8859-5", Form::SingleByte, kUnix, Group::Cyrillic},
    {"CP932", Form::ShiftJis, kDos, Group::Japanese},
    {"EUC-JP", Form::EucJp, kUnix, Group::Japanese},
    {"GB18030", Form::Gbk, kDos | kUnix, Group::SimplifiedChinese},
    {"CP950", Form::Big5, kDos | kUnix, Group::TraditionalChinese},
    {"CP949", Form::Uhc, kDos | kUnix, Group::Korean},
}};
constexpr size_t kCp437 = 1;

constexpr size_t kSampleLimit = 64 * 1024;
// Per non-ASCII byte: what the host's own encodings, the charset detector's
// answer and the locale's language weigh beside how well a reading scores.
constexpr double kHostWeight = 0.15;
// DOS's own code page, which formats name as the one of unmarked names, wins
// where another reads the names only a little better.
constexpr double kDosDefaultWeight = 0.4;
constexpr double kDetectorWeight = 0.25;
constexpr double kLocaleWeight = 0.05;
// A name its archive's encoding reads below the first mark (rare characters,
// symbols) is read in another multi-byte encoding (or UTF-8) that reads it
// above the second.
constexpr double kPoorReading = 0.0;
constexpr double kClearReading = 0.9;

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// ---- single-byte code pages: one table of code points each, from iconv ----

using ByteTable = std::array<char32_t, 256>;  // 0: no character

const ByteTable& TableOf(size_t candidate) {
  static std::array<ByteTable, kCandidates.size()> tables;
  static std::array<std::once_flag, kCandidates.size()> made;
  std::call_once(made[candidate], [candidate] {
    ByteTable& table = tables[candidate];
    table.fill(0);
    for (unsigned b = 0; b < 0x80; ++b) table[b] = b;
    iconv_t cd = iconv_open("UTF-32LE", kCandidates[candidate].name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (unsigned b = 0x80; b < 0x100; ++b) {
      char in = static_cast<char>(b);
      uint8_t out[8] = {};
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
        const char32_t cp = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
        // A high byte that would read as ASCII (a "/" or ".") or as a C1
        // control is no character of a name.
        if (cp >= 0xA0) table[b] = cp;
      }
    }
    iconv_close(cd);
  });
  return tables[candidate];
}

// ---- how plausible a character is in a file name ----

bool IsAsciiLetter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsLatinLetter(char32_t c) {
  return IsAsciiLetter(c) || (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7);
}
bool IsCyrillicLetter(char32_t c) { return c >= 0x400 && c <= 0x4FF; }
bool IsLetter(char32_t c) { return IsLatinLetter(c) || IsCyrillicLetter(c); }

bool IsUpper(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
  if (c >= 0x100 && c <= 0x17F) {
    const bool reversed = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    return ((c & 1) == 1) == reversed;
  }
  if (c >= 0x400 && c <= 0x42F) return true;
  if (c >= 0x460 && c <= 0x4FF) return (c & 1) == 0;
  return false;
}
bool IsLower(char32_t c) { return IsLetter(c) && !IsUpper(c); }

double LatinScore(char32_t c) {
  if (c <= 0xFF) {
    switch (c) {
      case 0xD0: case 0xF0: case 0xDE: case 0xFE: case 0xDD: case 0xFD: return 0.2;
      default: return 1.0;
    }
  }
  static constexpr char16_t kCentral[] = u"ĄąĆćČčĎďĘęĚěĹĺĽľŁłŃńŇňŐőŔŕŘřŚśŠšŞşŢţŤťŮůŰűŹźŻżŽžŒœ";
  for (const char16_t k : kCentral)
    if (k == c) return 0.6;
  return 0.1;
}

double CyrillicScore(char32_t c) {
  char32_t lower = c;
  if (c >= 0x410 && c <= 0x42F) lower = c + 0x20;
  else if (c >= 0x400 && c <= 0x40F) lower = c + 0x50;
  static constexpr char16_t kCommon[] = u"абвгдезийклмнопрстуыьяч";
  static constexpr char16_t kMedium[] = u"жхцшщъэюфё";
  for (const char16_t k : kCommon)
    if (k == lower) return 1.0;
  for (const char16_t k : kMedium)
    if (k == lower) return 0.6;
  return 0.0;
}

// Punctuation that names do hold: typographic quotes and dashes, currency, marks.
bool IsNamePunctuation(char32_t c) {
  static constexpr char16_t kMarks[] = u"’‘“”–—…«»°§©®€£¥¢™½¼¾¡¿ªº";
  for (const char16_t k : kMarks)
    if (k == c) return true;
  return false;
}

// The score of a character of a single-byte reading, by its neighbours too:
// accented Latin letters stand beside plain ones, words keep one script, and a
// capital does not follow a small letter.
double CharScore(char32_t c, char32_t prev, char32_t next) {
  if (c < 0xA0) return -3.0;  // C1 controls
  double score;
  if (IsLatinLetter(c)) {
    score = LatinScore(c);
    const bool prevLatin = prev >= 0x80 && IsLatinLetter(prev);
    const bool nextLatin = next >= 0x80 && IsLatinLetter(next);
    if (!IsLetter(prev) && !IsLetter(next)) score -= 0.6;
    if (prevLatin && nextLatin) score -= 0.5;
    if (IsCyrillicLetter(prev) || IsCyrillicLetter(next)) score -= 0.7;
  } else if (IsCyrillicLetter(c)) {
    score = CyrillicScore(c);
    if (!IsLetter(prev) && !IsLetter(next)) score -= 0.6;
    if (IsLatinLetter(prev) || IsLatinLetter(next)) score -= 0.7;
  } else if (IsNamePunctuation(c)) {
    return 0.0;
  } else if (c == 0xA0) {
    return -0.5;
  } else if (c == 0xB5 || (c >= 0x370 && c <= 0x3FF)) {
    return -0.5;  // Greek: no candidate writes it, CP437 misreadings do
  } else {
    return -1.0;  // box drawing, mathematics, other symbols
  }
  if (IsUpper(c) && IsLower(prev)) score -= 0.7;
  return score;
}

// ---- a name read in one candidate ----

struct Reading {
  bool valid = true;
  double score = 0;  // summed over the non-ASCII bytes
  size_t bytes = 0;  // non-ASCII bytes
};

Reading ScoreSingleByte(size_t candidate, std::string_view raw) {
  const ByteTable& table = TableOf(candidate);
  Reading r;
  char32_t prev = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char32_t c = table[static_cast<unsigned char>(raw[i])];
    if (c == 0) return Reading{false};
    const char32_t next = i + 1 < raw.size() ? table[static_cast<unsigned char>(raw[i + 1])] : 0;
    if (c >= 0x80) {
      r.score += CharScore(c, prev, next);
      ++r.bytes;
    }
    prev = c;
  }
  return r;
}

// Scores of two-byte characters by their place in the code table; `lead` and
// `trail` as stored.
double ShiftJisScore(unsigned lead, unsigned trail) {
  const unsigned code = lead << 8 | trail;
  if ((code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396)) return 1.0;  // kana
  if (code >= 0x889F && code <= 0x9872) return 1.0;  // level-1 kanji
  if (code >= 0x989F && code <= 0xEAA4) return 0.4;  // level-2 kanji
  if (code == 0x8140 || code == 0x815B || (code >= 0x8141 && code <= 0x8149)) return 0.6;
  if (code >= 0x8140 && code <= 0x81FC) return 0.2;  // symbols
  if (code >= 0x824F && code <= 0x829A) return 0.3;  // full-width digits and letters
  if ((code >= 0x8740 && code <= 0x879C) || (code >= 0xED40 && code <= 0xEEFC) ||
      (code >= 0xFA40 && code <= 0xFC4B))
    return 0.1;  // vendor extensions
  return -1.0;
}

double EucJpScore(unsigned lead, unsigned trail) {
  (void)trail;
  if (lead == 0xA4 || lead == 0xA5) return 1.0;  // kana
  if (lead >= 0xB0 && lead <= 0xCF) return 1.0;  // level-1 kanji
  if (lead >= 0xD0 && lead <= 0xF4) return 0.4;  // level-2 kanji
  if (lead == 0xA1) return 0.3;
  if (lead == 0xA3) return 0.3;
  if (lead == 0xAD) return 0.1;
  return -1.0;
}

double GbkScore(unsigned lead, unsigned trail) {
  if (trail >= 0xA1) {
    if (lead >= 0xB0 && lead <= 0xD7) return 1.0;  // level-1 hanzi
    if (lead >= 0xD8 && lead <= 0xF7) return 0.4;  // level-2 hanzi
    if (lead == 0xA1 || lead == 0xA3) return 0.3;  // punctuation, full-width forms
    if (lead >= 0xA2 && lead <= 0xA9) return 0.0;
  }
  return -0.5;  // GBK's extension: rare characters
}

double Big5Score(unsigned lead, unsigned trail) {
  const unsigned code = lead << 8 | trail;
  if (code >= 0xA440 && code <= 0xC67E) return 1.0;  // frequent hanzi
  if (code >= 0xC940 && code <= 0xF9D5) return 0.4;  // less frequent
  if (code >= 0xA140 && code <= 0xA3BF) return 0.3;  // symbols
  return -0.5;
}

double UhcScore(unsigned lead, unsigned trail) {
  if (trail >= 0xA1) {
    if (lead >= 0xB0 && lead <= 0xC8) return 1.0;  // KS X 1001 Hangul
    if (lead >= 0xCA && lead <= 0xFD) return 0.2;  // hanja
    if (lead >= 0xA1 && lead <= 0xAC) return 0.1;  // symbols, jamo, kana
  }
  return -0.3;  // the extension's further Hangul
}

// The structure of the double-byte encodings, byte by byte; iconv decides what
// is valid, this only weighs what it reads.
Reading ScoreMultiByte(Form form, std::string_view raw, NameHost host) {
  Reading r;
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  bool afterWide = false;  // the character before was no ASCII one
  for (size_t i = 0; i < n;) {
    const unsigned b = p[i];
    if (b < 0x80) {
      afterWide = false;
      ++i;
      continue;
    }
    if (form == Form::ShiftJis && b >= 0xA1 && b <= 0xDF) {
      // Half-width katakana is a DOS and Windows habit: from a Unix host these
      // bytes are more likely another encoding's.
      r.score += host == NameHost::Unix ? -0.3 : 0.1;
      ++r.bytes;
      ++i;
      afterWide = true;
      continue;
    }
    if (form == Form::EucJp && b == 0x8E && i + 1 < n) {  // half-width katakana
      r.score += 0.2;
      r.bytes += 2;
      i += 2;
      afterWide = true;
      continue;
    }
    if (form == Form::EucJp && b == 0x8F && i + 2 < n) {  // JIS X 0212
      r.score += -1.5;
      r.bytes += 3;
      i += 3;
      afterWide = true;
      continue;
    }
    if (form == Form::Gbk && i + 3 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {  // four bytes
      r.score += -2.0;
      r.bytes += 4;
      i += 4;
      afterWide = true;
      continue;
    }
    if (i + 1 >= n) return Reading{false};
    const unsigned t = p[i + 1];
    double s = -1.0;
    switch (form) {
      case Form::ShiftJis: s = ShiftJisScore(b, t); break;
      case Form::EucJp: s = EucJpScore(b, t); break;
      case Form::Gbk: s = GbkScore(b, t); break;
      case Form::Big5: s = Big5Score(b, t); break;
      case Form::Uhc: s = UhcScore(b, t); break;
      default: break;
    }
    if (t < 0x80) {
      // A second byte in ASCII explains a byte a single-byte reading leaves as
      // it is: only the first counts. A lone such character among ASCII letters
      // is an accented letter of a Western name far more often ("Märchen").
      const bool after = i + 2 < n && p[i + 2] >= 0x80;
      const bool besideLetter =
          (!afterWide && i > 0 && IsAsciiLetter(p[i - 1])) || (i + 2 < n && IsAsciiLetter(p[i + 2]));
      if (IsAsciiLetter(t) && !afterWide && !after && besideLetter) s = -1.0;
      r.score += s;
      r.bytes += 1;
    } else {
      r.score += 2 * s;
      r.bytes += 2;
    }
    i += 2;
    afterWide = true;
  }
  return r;
}

bool ConvertWith(iconv_t cd, std::string_view raw, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string result(raw.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(raw.data());
  size_t inLeft = raw.size();
  char* dst = result.data();
  size_t outLeft = result.size();
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
  if (iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
  result.resize(result.size() - outLeft);
  *out = std::move(result);
  return true;
}

// ---- the detector's answer and the locale's language ----

// uchardet's answer as one of our candidates; only its answers for CJK and
// Cyrillic text are taken, where it tells encodings apart that share letters.
int CandidateOfDetected(const char* detected) {
  if (detected == nullptr) return -1;
  static constexpr struct { const char* detected; const char* ours; } kMap[] = {
      {"SHIFT_JIS", "CP932"}, {"EUC-JP", "EUC-JP"},   {"GB18030", "GB18030"},
      {"BIG5", "CP950"},      {"EUC-TW", "CP950"},    {"EUC-KR", "CP949"},
      {"UHC", "CP949"},       {"IBM866", "CP866"},    {"WINDOWS-1251", "CP1251"},
      {"KOI8-R", "KOI8-R"},   {"ISO-8859-5", "ISO-8859-5"},
  };
  for (const auto& m : kMap) {
    if (strcasecmp(detected, m.detected) != 0) continue;
    for (size_t i = 0; i < kCandidates.size(); ++i)
      if (std::strcmp(kCandidates[i].name, m.ours) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::string LocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

Group GroupOfLocale(std::string_view locale) {
  const auto starts = [&locale](std::string_view prefix) {
    return locale.size() >= prefix.size() && locale.substr(0, prefix.size()) == prefix;
  };
  if (starts("ja")) return Group::Japanese;
  if (starts("zh_TW") || starts("zh_HK") || starts("zh_MO")) return Group::TraditionalChinese;
  if (starts("zh")) return Group::SimplifiedChinese;
  if (starts("ko")) return Group::Korean;
  for (const char* lang : {"ru", "uk", "be", "bg", "sr", "mk"})
    if (starts(lang)) return Group::Cyrillic;
  for (const char* lang : {"pl", "cs", "sk", "hu", "sl", "hr", "ro", "bs", "sq"})
    if (starts(lang)) return Group::Central;
  return Group::Western;
}

unsigned HostBit(NameHost host) {
  switch (host) {
    case NameHost::Dos: return kDos;
    case NameHost::Unix: return kUnix;
    default: return 0;
  }
}

}  // namespace

struct LegacyNameDecoder::State {
  Group localeGroup = Group::Western;
  std::vector<std::pair<std::string, NameHost>> sample;
  size_t sampleBytes = 0;
  bool decided = false;
  size_t chosen = kCp437;
  std::string encoding = "ASCII";
  std::array<iconv_t, kCandidates.size()> converters;

  State() { converters.fill(reinterpret_cast<iconv_t>(-1)); }
  ~State() {
    for (iconv_t cd : converters)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  Reading Score(size_t candidate, std::string_view raw, NameHost host) {
    if (kCandidates[candidate].form != Form::SingleByte && kCandidates[candidate].form != Form::Utf8) {
      std::string ignored;
      if (!Convert(candidate, raw, &ignored)) return Reading{false};
    }
    return Weigh(candidate, raw, host);
  }

  // The score of a reading; a multi-byte one must be known to convert.
  Reading Weigh(size_t candidate, std::string_view raw, NameHost host) {
    const Candidate& c = kCandidates[candidate];
    switch (c.form) {
      case Form::SingleByte: return ScoreSingleByte(candidate, raw);
      case Form::Utf8: {
        if (!IsValidUtf8(raw)) return Reading{false};
        Reading r;
        for (const char ch : raw) r.bytes += static_cast<unsigned char>(ch) >= 0x80;
        r.score = static_cast<double>(r.bytes);
        return r;
      }
      default:
        return ScoreMultiByte(c.form, raw, host);
    }
  }

  bool Convert(size_t candidate, std::string_view raw, std::string* out) {
    const Candidate& c = kCandidates[candidate];
    if (c.form == Form::Utf8) {
      if (!IsValidUtf8(raw)) return false;
      out->assign(raw);
      return true;
    }
    if (c.form == Form::SingleByte) {
      const ByteTable& table = TableOf(candidate);
      std::string text;
      text.reserve(raw.size() * 2);
      for (const char ch : raw) {
        const char32_t cp = table[static_cast<unsigned char>(ch)];
        if (cp == 0) return false;
        AppendUtf8(text, cp);
      }
      *out = std::move(text);
      return true;
    }
    iconv_t& cd = converters[candidate];
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      cd = iconv_open("UTF-8", c.name);
      if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    }
    std::string text;
    if (!ConvertWith(cd, raw, &text)) return false;
    // A lead byte with an ASCII trail is one character; no high byte may turn
    // into ASCII, which would make a separator or a dot no writer meant.
    // Nor may one read as a C1 control, as some converters give a stray byte.
    size_t rawAscii = 0, textAscii = 0;
    for (const char ch : raw) rawAscii += static_cast<unsigned char>(ch) < 0x80;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto ch = static_cast<unsigned char>(text[i]);
      textAscii += ch < 0x80;
      if (ch == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
    }
    if (textAscii > rawAscii) return false;
    *out = std::move(text);
    return true;
  }

  double Prior(size_t candidate, NameHost host, size_t bytes) const {
    const unsigned bit = HostBit(host);
    double weight = 0;
    if (bit != 0 && (kCandidates[candidate].hosts & bit) != 0) weight += kHostWeight;
    if (host == NameHost::Dos && candidate == kCp437) weight += kDosDefaultWeight;
    if (kCandidates[candidate].group == localeGroup) weight += kLocaleWeight;
    return weight * static_cast<double>(bytes);
  }
};

LegacyNameDecoder::LegacyNameDecoder() : LegacyNameDecoder(LocaleFromEnvironment()) {}

LegacyNameDecoder::LegacyNameDecoder(std::string_view locale) : state_(std::make_unique<State>()) {
  state_->localeGroup = GroupOfLocale(locale);
}

LegacyNameDecoder::~LegacyNameDecoder() = default;

void LegacyNameDecoder::Add(std::string_view raw, NameHost host) {
  State& s = *state_;
  if (s.decided || s.sampleBytes >= kSampleLimit || IsAscii(raw)) return;
  s.sample.emplace_back(std::string(raw), host);
  s.sampleBytes += raw.size() + 1;
}

void LegacyNameDecoder::Decide() {
  State& s = *state_;
  s.decided = true;
  if (s.sample.empty()) return;

  std::string joined;
  joined.reserve(s.sampleBytes);
  for (const auto& [raw, host] : s.sample) {
    joined += raw;
    joined += '\n';
  }
  int detected = -1;
  if (uchardet_t detector = uchardet_new()) {
    if (uchardet_handle_data(detector, joined.data(), joined.size()) == 0) {
      uchardet_data_end(detector);
      detected = CandidateOfDetected(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
  }

  double best = 0;
  bool found = false;
  for (size_t i = 0; i < kCandidates.size(); ++i) {
    double total = 0;
    size_t bytes = 0;
    bool valid = true;
    for (const auto& [raw, host] : s.sample) {
      const Reading r = s.Score(i, raw, host);
      if (!r.valid) {
        valid = false;
        break;
      }
      total += r.score + s.Prior(i, host, r.bytes);
      bytes += r.bytes;
    }
    if (!valid) continue;
    if (static_cast<int>(i) == detected) total += kDetectorWeight * static_cast<double>(bytes);
    if (!found || total > best) {
      best = total;
      s.chosen = i;
      found = true;
    }
  }
  s.encoding = kCandidates[s.chosen].name;
  s.sample.clear();
  s.sample.shrink_to_fit();
}

std::string LegacyNameDecoder::Decode(std::string_view raw, NameHost host) {
  if (IsAscii(raw)) return std::string(raw);
  State& s = *state_;
  if (!s.decided) Decide();
  std::string text;
  const bool ownReads = s.Convert(s.chosen, raw, &text);
  const Reading own = ownReads ? s.Weigh(s.chosen, raw, host) : Reading{false};
  const double ownPerByte = own.bytes == 0 ? 0 : own.score / static_cast<double>(own.bytes);
  if (own.valid && ownPerByte >= kPoorReading) return text;
  const std::string ownText = own.valid ? text : std::string();

  // The archive's encoding reads this name badly or not at all: a multi-byte
  // reading that is clearly text wins, else the archive's own where it reads.
  int other = -1;
  double otherPerByte = 0;
  for (size_t i = 0; i < kCandidates.size(); ++i) {
    if (i == s.chosen || kCandidates[i].form == Form::SingleByte) continue;
    const Reading r = s.Score(i, raw, host);
    if (!r.valid || r.bytes == 0) continue;
    const double perByte = (r.score + s.Prior(i, host, r.bytes)) / static_cast<double>(r.bytes);
    if (other < 0 || perByte > otherPerByte) other = static_cast<int>(i), otherPerByte = perByte;
  }
  if (other >= 0 && otherPerByte >= kClearReading && s.Convert(static_cast<size_t>(other), raw, &text))
    return text;
  if (own.valid) return ownText;
  // Nothing reads it as text: single-byte readings in order, CP437 reads any byte.
  for (size_t i = 0; i < kCandidates.size(); ++i) {
    if (kCandidates[i].form != Form::SingleByte) continue;
    const Reading r = s.Score(i, raw, host);
    if (r.valid && r.score + s.Prior(i, host, r.bytes) > 0 && s.Convert(i, raw, &text)) return text;
  }
  s.Convert(kCp437, raw, &text);
  return text;
}

bool LegacyNameDecoder::Utf8ReadingIsUnlikely(std::string_view utf8) {
  char32_t prev = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      prev = lead;
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > utf8.size()) return true;
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    bool likely;
    if (cp < 0x180) likely = IsLatinLetter(cp) || IsNamePunctuation(cp);
    else if (cp < 0x250) likely = cp >= 0x218 && cp <= 0x21B;  // Romanian's comma-below letters
    else if (cp < 0x300) likely = false;                        // IPA, spacing modifiers
    else if (cp < 0x370) likely = IsLatinLetter(prev) || IsCyrillicLetter(prev);  // decomposed accents
    else if (cp >= 0x3400 && cp < 0x4DC0) likely = false;       // CJK extension A
    else likely = !(cp >= 0xE000 && cp < 0xF900);               // private use
    if (!likely) return true;
    prev = cp;
  }
  return false;
}

std::string LegacyNameDecoder::DecodeUtf8Name(std::string_view raw, NameHost host) {
  if (!Utf8ReadingIsUnlikely(raw)) return std::string(raw);
  State& s = *state_;
  if (!s.decided) Decide();
  std::string text;
  if (s.encoding == "ASCII" || kCandidates[s.chosen].form == Form::Utf8 || !s.Convert(s.chosen, raw, &text))
    return std::string(raw);
  const Reading own = s.Weigh(s.chosen, raw, host);
  if (!own.valid || own.bytes == 0) return std::string(raw);
  const double perByte = (own.score + s.Prior(s.chosen, host, own.bytes)) / static_cast<double>(own.bytes);
  return perByte >= kClearReading ? text : std::string(raw);
}

const std::string& LegacyNameDecoder::Encoding() {
  if (!state_->decided) Decide();
  return state_->encoding;
}
