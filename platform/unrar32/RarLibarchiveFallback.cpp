/*
 * Fetches one file's bytes by name through a libarchive reader kept open over all volumes. Unpack
 * reads headers forward from wherever the last call left the reader, so requests in archive order
 * do not restart. When the name is not found before the end, the reader is reopened from the first
 * volume and searched once more. Data reaches the sink in pieces of up to 64 KiB.
 */
#include "RarLibarchiveFallback.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <string>

#include "UnRar32.h"

namespace {

// libarchive turns RAR's UTF-16 names into the thread's locale; UTF-8 is ours.
class Utf8Locale {
 public:
  Utf8Locale() {
    // The UTF-8 locale is created once per process and kept. If it is unavailable, the thread's
    // locale is left as it was.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// Names are compared with backslashes turned into slashes and trailing slashes dropped, so "a\b/"
// matches "a/b".
std::string Trim(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

RarLibarchiveFallback::~RarLibarchiveFallback() {
  if (reader_) archive_read_free(reader_);
}

bool RarLibarchiveFallback::Reopen() {
  if (reader_) archive_read_free(reader_);
  reader_ = archive_read_new();
  std::vector<const char*> names;
  for (const auto& v : volumes_) names.push_back(v.c_str());
  names.push_back(nullptr);
  if (reader_ == nullptr || archive_read_support_format_rar(reader_) != ARCHIVE_OK ||
      archive_read_support_format_rar5(reader_) != ARCHIVE_OK ||
      archive_read_open_filenames(reader_, names.data(), 1 << 16) != ARCHIVE_OK) {
    if (reader_) archive_read_free(reader_);
    reader_ = nullptr;
    return false;
  }
  return true;
}

int RarLibarchiveFallback::Unpack(const std::string& name, const Sink& sink) {
  Utf8Locale locale;
  const std::string wanted = Trim(name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first attempt continues an existing reader; the second always starts over from the first
    // volume.
    if (reader_ == nullptr || attempt == 1) {
      if (!Reopen()) return UNRAR_UNSUPPORTED;
    }
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(reader_, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      const char* utf8 = archive_entry_pathname_utf8(entry);
      if (utf8 == nullptr || Trim(utf8) != wanted) continue;
      char buffer[1 << 16];
      for (;;) {
        const la_ssize_t n = archive_read_data(reader_, buffer, sizeof buffer);
        if (n == 0) return UNRAR_OK;
        if (n < 0) {
          // A read error drops the reader, so the next call reopens instead of reusing a failed
          // stream.
          archive_read_free(reader_);
          reader_ = nullptr;
          return UNRAR_BAD_DATA;
        }
        if (!sink(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n)))
          return UNRAR_CANCELLED;
      }
    }
    archive_read_free(reader_);
    reader_ = nullptr;
  }
  return UNRAR_UNSUPPORTED;
}
