#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LegacyNameDecoder.h"

namespace {

struct ArchiveCase {
  const char* what;
  NameHost host;
  const char* locale;
  std::vector<std::string> raw;
  std::vector<std::string> expected;
  const char* encoding;
};

std::vector<std::string> DecodeAll(LegacyNameDecoder& decoder, const ArchiveCase& c) {
  for (const auto& name : c.raw) decoder.Add(name, c.host);
  std::vector<std::string> names;
  for (const auto& name : c.raw) names.push_back(decoder.Decode(name, c.host));
  return names;
}

}  // namespace

// One encoding per archive, from all of its names: each set is what a real
// writer stores (a Windows tool its OEM or ANSI code page, a Unix tool its
// locale's charset), whatever the reader's locale.
TEST(LegacyNameDecoder, DecidesOneEncodingPerArchive) {
  const std::vector<ArchiveCase> cases = {
      {"Japanese from Windows; the trail byte 0x5C of 表 is no separator", NameHost::Dos, "en_US.UTF-8",
       {"\x95\\\x82\xbe\x82\xe6/\x88\xea\x97\x97\x95\\.txt", "\x95\\\x82\xbe\x82\xe6/\x8a\xbf\x8e\x9a.txt"},
       {"表だよ/一覧表.txt", "表だよ/漢字.txt"}, "CP932"},
      {"Russian in CP866 from Unix", NameHost::Unix, "en_US.UTF-8",
       {"\x8f\x90\x88\x82\x85\x92", "\xaf\xe0\xa8\xa2\xa5\xe2"}, {"ПРИВЕТ", "привет"}, "CP866"},
      {"Russian in KOI8-R from Unix", NameHost::Unix, "en_US.UTF-8",
       {"\xd0\xd2\xc9\xd7\xc5\xd4", "\xf0\xf2\xe9\xf7\xe5\xf4"}, {"привет", "ПРИВЕТ"}, "KOI8-R"},
      {"Russian in CP1251 from Windows", NameHost::Dos, "C",
       {"\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0.txt", "\xc4\xee\xea\xf3\xec\xe5\xed\xf2\xfb/\xee\xf2\xf7\xb8\xf2.doc"},
       {"Привет мир.txt", "Документы/отчёт.doc"}, "CP1251"},
      {"Western names from a DOS tool (CP437)", NameHost::Dos, "ja_JP.UTF-8",
       {"Caf\x82 \x9a" "ber.txt", "na\x8bve.doc", "\x8erger \x81" "ber \x99l.txt", "Gr\x81\xe1" "e.txt",
        "Espa\xa4" "a a\xa4o.txt", "r\x82sum\x82.pdf", "\x90t\x82.jpg", "Fian\x87" "ailles.txt",
        "M\x84rchen.txt", "K\x94ln.txt", "se\xa4or.txt"},
       {"Café Über.txt", "naïve.doc", "Ärger über Öl.txt", "Grüße.txt", "España año.txt",
        "résumé.pdf", "Été.jpg", "Fiançailles.txt", "Märchen.txt", "Köln.txt", "señor.txt"},
       "CP437"},
      {"Western names in CP850, its capitals beyond CP437", NameHost::Dos, "en_US.UTF-8",
       {"\xb5gua.txt", "S\xc7O PAULO.txt", "caf\x82.txt", "\xd4XITO.doc"},
       {"Água.txt", "SÃO PAULO.txt", "café.txt", "ÈXITO.doc"}, "CP850"},
      {"Western names in the ANSI code page from Windows", NameHost::Dos, "en_US.UTF-8",
       {"Caf\xe9.txt", "na\xefve.doc", "Gr\xfc\xdf" "e.txt", "Espa\xf1" "a.txt", "Bob\x92s.txt"},
       {"Café.txt", "naïve.doc", "Grüße.txt", "España.txt", "Bob’s.txt"}, "CP1252"},
      {"Chinese from Windows", NameHost::Dos, "C", {"\xd6\xd0\xce\xc4\xce\xc4\xbc\xfe\xbc\xd0/\xb1\xa8\xb8\xe6.txt"},
       {"中文文件夹/报告.txt"}, "GB18030"},
      {"Korean from Windows", NameHost::Dos, "C", {"\xc7\xd1\xb1\xb9\xbe\xee/\xb9\xae\xbc\xad.txt"},
       {"한국어/문서.txt"}, "CP949"},
      {"Japanese in EUC-JP from Unix", NameHost::Unix, "C",
       {"\xc9\xbd\xa4\xc0\xa4\xe8/\xb0\xec\xcd\xf7\xc9\xbd.txt"}, {"表だよ/一覧表.txt"}, "EUC-JP"},
      {"UTF-8 without the flag", NameHost::Dos, "C", {"caf\xc3\xa9/\xe8\xa1\xa8.txt"}, {"café/表.txt"}, "UTF-8"},
      {"ASCII alone", NameHost::Unix, "C", {"plain/name.txt"}, {"plain/name.txt"}, "ASCII"},
  };
  for (const auto& c : cases) {
    LegacyNameDecoder decoder(c.locale);
    EXPECT_EQ(DecodeAll(decoder, c), c.expected) << c.what;
    EXPECT_EQ(decoder.Encoding(), c.encoding) << c.what;
  }
}

// Bytes every East Asian Unix charset reads as a common character: the
// user's locale decides.
TEST(LegacyNameDecoder, LocaleBreaksTies) {
  const std::string raw = "\xb0\xa1.txt";
  const struct {
    const char* locale;
    const char* name;
    const char* encoding;
  } cases[] = {
      {"ja_JP.UTF-8", "亜.txt", "EUC-JP"},
      {"zh_CN.UTF-8", "啊.txt", "GB18030"},
      {"ko_KR.UTF-8", "가.txt", "CP949"},
  };
  for (const auto& c : cases) {
    LegacyNameDecoder decoder(c.locale);
    decoder.Add(raw, NameHost::Unix);
    EXPECT_EQ(decoder.Decode(raw, NameHost::Unix), c.name) << c.locale;
    EXPECT_EQ(decoder.Encoding(), c.encoding) << c.locale;
  }
}

// An archive that mixes two writers' encodings: the name its encoding reads
// only as rare characters is read in the one that reads it as common text.
TEST(LegacyNameDecoder, MixedArchiveReadsEachNameAsText) {
  LegacyNameDecoder decoder("C");
  const std::string chinese = "\xd6\xd0\xce\xc4", japanese = "\x93\xfa\x95\xb6";
  decoder.Add(chinese, NameHost::Unix);
  decoder.Add(japanese, NameHost::Unix);
  EXPECT_EQ(decoder.Decode(chinese, NameHost::Unix), "中文");
  EXPECT_EQ(decoder.Decode(japanese, NameHost::Unix), "日文");
}

// Whatever the bytes, no high byte becomes a separator or a dot, and every name
// gets a text (a name no encoding reads as text is read as CP437).
TEST(LegacyNameDecoder, HighBytesNeverBecomeAscii) {
  LegacyNameDecoder decoder("C");
  std::string all;
  for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
  decoder.Add(all, NameHost::Dos);
  const std::string text = decoder.Decode(all, NameHost::Dos);
  for (const char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x80);
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string name = "a" + one + "/" + one + "." + one;
    const std::string decoded = decoder.Decode(name, NameHost::Unix);
    size_t ascii = 0;
    for (const char c : decoded) ascii += static_cast<unsigned char>(c) < 0x80;
    EXPECT_LE(ascii, 3u) << b;
  }
}
