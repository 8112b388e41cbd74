// Icons and type names of archive entries from the desktop's MIME database,
// looked up once per extension and kept for the rest of the run.
#pragma once

#include <string>
#include <unordered_map>

#include <wx/bmpbndl.h>

class wxMimeTypesManager;

// The desktop's MIME table of file types, for every lookup of the programs.
wxMimeTypesManager& DesktopFileTypes();

// The icons of entries take a noticeable part of a program's start the first
// time: the type table is read and the icon theme's picture decoder loaded on a
// thread of its own, started early, while the windows are made. Every lookup
// waits for the table; so does this object when it goes. A program's OnInit
// keeps it, so the table is read before the event loop runs (the toolkit's own
// lookups, the HTML windows', do not wait) or the toolkit is taken down.
class EntryIconPreparation {
 public:
  EntryIconPreparation() = default;
  EntryIconPreparation(const EntryIconPreparation&) = delete;
  EntryIconPreparation& operator=(const EntryIconPreparation&) = delete;
  ~EntryIconPreparation();
};
[[nodiscard]] EntryIconPreparation StartPreparingEntryIcons();
// The file of the desktop's icon for an extension (".zip"); "" when it has none.
std::string TypeIconFile(const std::string& extension);

class CShellTypeCache {
 public:
  // The extension of an entry's file-name part, dot included, as spelt ("" when none).
  static std::string ExtensionOf(const std::string& name);

  const wxBitmapBundle& GetEntryIcon(const std::string& name, bool folder);
  // "Plain text document"; for an unknown extension "XYZ File".
  const std::string& GetShellTypeName(const std::string& name);
  void Clear() { types_.clear(); }

 private:
  struct TypeInfo {
    wxBitmapBundle icon;
    std::string typeName;
  };
  const TypeInfo& Lookup(const std::string& extension);

  std::unordered_map<std::string, TypeInfo> types_;
  wxBitmapBundle folderIcon_;
};

// The program-wide cache the list uses.
CShellTypeCache& ShellTypeCache();
