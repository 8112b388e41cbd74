#include "ShellTypeCache.h"

#include <memory>

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mimetype.h>

#include "MimeComment.h"
#include "WxText.h"

namespace {

const wxSize kIconSize(16, 16);

wxBitmapBundle ThemeIcon(const wxString& name) {
  return wxArtProvider::GetBitmapBundle(name, wxART_LIST, kIconSize);
}

wxBitmapBundle IconOfFileType(wxFileType* type) {
  wxIconLocation location;
  if (type == nullptr || !type->GetIcon(&location) || !location.IsOk()) return {};
  // The theme knows the icon by its file's stem and has it in the small size.
  const wxFileName file(location.GetFileName());
  wxBitmapBundle icon = ThemeIcon(file.GetName());
  if (icon.IsOk()) return icon;
  wxImage image;
  if (!file.FileExists() || !image.LoadFile(file.GetFullPath())) return {};
  return wxBitmapBundle(wxBitmap(image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH)));
}

}  // namespace

std::string CShellTypeCache::ExtensionOf(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return {};
  return name.substr(dot);
}

const CShellTypeCache::TypeInfo& CShellTypeCache::Lookup(const std::string& extension) {
  const auto found = types_.find(extension);
  if (found != types_.end()) return found->second;
  TypeInfo info;
  wxString mimeType;
  std::unique_ptr<wxFileType> type;
  if (extension.size() > 1)
    type.reset(wxTheMimeTypesManager->GetFileTypeFromExtension(ToWx(extension.substr(1))));
  if (type && type->GetMimeType(&mimeType)) {
    info.typeName = MimeTypeComment(FromWx(mimeType));
    info.icon = IconOfFileType(type.get());
  }
  if (info.typeName.empty()) {
    info.typeName = extension.size() > 1 ? FromWx(ToWx(extension.substr(1)).Upper()) + " File"
                                         : "File";
  }
  if (!info.icon.IsOk()) info.icon = ThemeIcon("text-x-generic");
  if (!info.icon.IsOk()) info.icon = wxArtProvider::GetBitmapBundle(wxART_NORMAL_FILE, wxART_LIST, kIconSize);
  return types_.emplace(extension, std::move(info)).first->second;
}

const wxBitmapBundle& CShellTypeCache::GetEntryIcon(const std::string& name, bool folder) {
  if (folder) {
    if (!folderIcon_.IsOk()) folderIcon_ = wxArtProvider::GetBitmapBundle(wxART_FOLDER, wxART_LIST, kIconSize);
    return folderIcon_;
  }
  return Lookup(ExtensionOf(name)).icon;
}

const std::string& CShellTypeCache::GetShellTypeName(const std::string& name) {
  return Lookup(ExtensionOf(name)).typeName;
}

CShellTypeCache& ShellTypeCache() {
  static CShellTypeCache cache;
  return cache;
}
