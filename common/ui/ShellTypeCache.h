// Icons and type names of archive entries from the desktop's MIME database,
// looked up once per extension and kept for the rest of the run.
#pragma once

#include <string>
#include <unordered_map>

#include <wx/bmpbndl.h>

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
