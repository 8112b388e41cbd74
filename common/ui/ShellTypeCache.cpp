#include "ShellTypeCache.h"

#include <future>
#include <memory>
#include <thread>

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mimetype.h>
#include <wx/unix/mimetype.h>

#include "GtkGlue.h"
#include "MimeComment.h"
#include "WxText.h"

namespace {

const wxSize kIconSize(16, 16);

wxBitmapBundle ThemeIcon(const wxString& name) {
  return wxArtProvider::GetBitmapBundle(name, wxART_LIST, kIconSize);
}

// wx's toolkit MIME table looks up the icon of every type it reads, though a
// listing needs a few; read without them, the first lookup costs half as much.
class TypesWithoutIcons : public wxMimeTypesManagerImpl {
 protected:
  wxString GetIconFromMimeType(const wxString&) override { return {}; }
};

class TypesWithoutIconsFactory : public wxMimeTypesManagerFactory {
 public:
  wxMimeTypesManagerImpl* CreateMimeTypesManagerImpl() override { return new TypesWithoutIcons; }
};

std::string IconFileOfType(wxFileType* type) {
  wxString mimeType;
  if (type == nullptr || !type->GetMimeType(&mimeType)) return {};
  // The type's icon as the toolkit's table would have held it.
  std::string file = gtk_glue::ThemeIconFileOfMimeType(FromWx(mimeType));
  // Without a theme icon the table holds the one a desktop file names.
  wxIconLocation location;
  if (file.empty() && type->GetIcon(&location) && location.IsOk()) file = FromWx(location.GetFileName());
  return file;
}

wxBitmapBundle IconOfFileType(wxFileType* type) {
  const std::string iconFile = IconFileOfType(type);
  if (iconFile.empty()) return {};
  // The theme knows the icon by its file's stem and has it in the small size.
  const wxFileName file(ToWx(iconFile));
  wxBitmapBundle icon = ThemeIcon(file.GetName());
  if (icon.IsOk()) return icon;
  wxImage image;
  if (!file.FileExists() || !image.LoadFile(file.GetFullPath())) return {};
  return wxBitmapBundle(wxBitmap(image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH)));
}

}  // namespace

namespace {

void ReadTypesWithoutIcons() {
  static const bool withoutIcons = [] {
    wxMimeTypesManagerFactory::Set(new TypesWithoutIconsFactory);
    return true;
  }();
  (void)withoutIcons;
}

// The thread preparing the icons; joined at the latest when the program ends.
struct IconPreparation {
  ~IconPreparation() {
    if (thread.joinable()) thread.join();
  }
  std::thread thread;
  std::shared_future<void> table;  // ready once the type table is read
};

IconPreparation& Preparation() {
  static IconPreparation preparation;
  return preparation;
}

void WaitForDesktopFileTypes() {
  if (Preparation().table.valid()) Preparation().table.wait();
}

}  // namespace

EntryIconPreparation::~EntryIconPreparation() { WaitForDesktopFileTypes(); }

EntryIconPreparation StartPreparingEntryIcons() {
  ReadTypesWithoutIcons();
  IconPreparation& preparation = Preparation();
  if (preparation.table.valid()) return {};
  std::promise<void> tableRead;
  std::shared_future<void> table = tableRead.get_future().share();
  // Without a thread to spare (short of memory) the table is read when first asked for.
  try {
    preparation.thread = std::thread([tableRead = std::move(tableRead)]() mutable {
      // Any lookup reads the whole table.
      delete wxTheMimeTypesManager->GetFileTypeFromExtension("zip");
      tableRead.set_value();
      // The picture decoders lock their own loading: no one waits for this.
      // The folder icon the list shows first is one of the theme's SVG pictures.
      gtk_glue::PrepareSvgDecoder();
    });
    preparation.table = std::move(table);
  } catch (const std::system_error&) {
  }
  return {};
}

wxMimeTypesManager& DesktopFileTypes() {
  ReadTypesWithoutIcons();
  WaitForDesktopFileTypes();
  return *wxTheMimeTypesManager;
}

std::string TypeIconFile(const std::string& extension) {
  if (extension.size() < 2) return {};
  const std::unique_ptr<wxFileType> type(
      DesktopFileTypes().GetFileTypeFromExtension(ToWx(extension.substr(1))));
  return IconFileOfType(type.get());
}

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
    type.reset(DesktopFileTypes().GetFileTypeFromExtension(ToWx(extension.substr(1))));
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
