// Serves the pages, pictures and contents of a compiled help file to wx's HTML
// windows through our own CHM reader (platform/chm). A location is
// "file:/path/Help.CHM#brontalchm:/page.html", so relative links, pictures and
// #anchors resolve inside the help file as they do in a folder.
#pragma once

#include <string>

#include <wx/filesys.h>

class CChmFileSystemHandler : public wxFileSystemHandler {
 public:
  bool CanOpen(const wxString& location) override;
  wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;

  // The location of `topic` ("page.html#anchor") inside the help file at `path`.
  static wxString Location(const std::string& path, const std::string& topic);
  // One object of a help file ("/contents.hhc"), or false.
  static bool ReadObject(const std::string& path, const std::string& name, std::string& out);
  // Adds the handler to wxFileSystem once.
  static void Install();
};
