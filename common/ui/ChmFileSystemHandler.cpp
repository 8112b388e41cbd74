/*
 * A wxFileSystem handler that reads pages out of compiled help files. OpenFile turns the part left
 * of the protocol into a file path and the right part into an object name. It then reads the
 * object through one cached ChmArchive guarded by a mutex and hands it to wx as an owned memory
 * stream. Location builds such locations, and ReadObject reads objects the same way outside wx.
 */
#include "ChmFileSystemHandler.h"

#include <memory>
#include <mutex>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/uri.h>

#include "ChmArchive.h"
#include "ResultCodes.h"
#include "WxText.h"

namespace {

const char kProtocol[] = "brontalchm";

// The last help file opened stays open: a page and its pictures come from one file.
struct OpenHelpFile {
  std::mutex lock;
  std::string path;
  std::unique_ptr<ChmArchive> archive;
};

OpenHelpFile& Cache() {
  static OpenHelpFile cache;
  return cache;
}

bool ReadFromHelpFile(const std::string& path, const std::string& name, std::vector<uint8_t>& out) {
  OpenHelpFile& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  // A different file replaces the cached one only once it has opened; a failed open leaves the
  // previous file cached.
  if (cache.path != path || !cache.archive) {
    auto archive = std::make_unique<ChmArchive>();
    if (archive->Open(path) != AR_OK) return false;
    cache.archive = std::move(archive);
    cache.path = path;
  }
  const ChmEntry* entry = cache.archive->Find(name);
  // False for a name the file lacks or for a read that fails.
  return entry != nullptr && cache.archive->Read(*entry, out) == AR_OK;
}

}  // namespace

bool CChmFileSystemHandler::CanOpen(const wxString& location) {
  // Both the inner protocol and the file underneath must match, so other file: locations go to
  // other handlers.
  return GetProtocol(location) == kProtocol && GetProtocol(GetLeftLocation(location)) == "file";
}

wxFSFile* CChmFileSystemHandler::OpenFile(wxFileSystem&, const wxString& location) {
  const wxString left = GetLeftLocation(location);
  const std::string path = FromWx(wxFileName::URLToFileName(left).GetFullPath());
  // Links name pages with their blanks escaped.
  std::string name = FromWx(wxURI::Unescape(GetRightLocation(location)));
  // Object names in the archive start with '/': "page.html" becomes "/page.html", and an empty
  // name becomes "/".
  if (name.empty() || name.front() != '/') name.insert(name.begin(), '/');
  std::vector<uint8_t> bytes;
  if (!ReadFromHelpFile(path, name, bytes)) return nullptr;
  auto* stream = new wxMemoryInputStream(bytes.data(), bytes.size());
  // The memory stream points into `bytes`: give it a copy it owns.
  auto* owned = new wxMemoryInputStream(*stream);
  delete stream;
  // The page's time is the help file's modification time.
  return new wxFSFile(owned, location, GetMimeTypeFromExt(location), GetAnchor(location),
                      wxFileName(ToWx(path)).GetModificationTime());
}

wxString CChmFileSystemHandler::Location(const std::string& path, const std::string& topic) {
  return wxFileName::FileNameToURL(wxFileName(ToWx(path))) + "#" + kProtocol + ":/" + ToWx(topic);
}

bool CChmFileSystemHandler::ReadObject(const std::string& path, const std::string& name, std::string& out) {
  std::vector<uint8_t> bytes;
  if (!ReadFromHelpFile(path, name, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

void CChmFileSystemHandler::Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  wxFileSystem::AddHandler(new CChmFileSystemHandler);
  // The pages' pictures.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
}
