// The suite's open and save prompt: the desktop's own file dialog with a title
// from the string table, a "|"-separated filter and an optional entry in the
// program's recent-file list. Whatever flags a caller gives, the dialog keeps
// only "path must exist" and "ask before overwriting".
#pragma once

#include <string>

class wxFileHistory;
class wxWindow;

class CXTendedFileDlg {
 public:
  enum Flag : unsigned {
    kOverwritePrompt = 0x2,
    kHideReadOnly = 0x4,
    kAllowMultiSelect = 0x200,
    kPathMustExist = 0x800,
    kFileMustExist = 0x1000,
    kExplorer = 0x80000,
    kEnableSizing = 0x800000,
  };
  static constexpr unsigned kKeptFlags = kExplorer | kPathMustExist | kOverwritePrompt;

  CXTendedFileDlg(bool open, std::string defaultExtension, std::string fileName, unsigned flags,
                  std::string filter, wxWindow* parent);

  // The program's main window (the owner when none is given) and its recent-file list.
  void SetApplication(wxWindow* mainWindow, wxFileHistory* recentFiles);
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  void SetOwner(wxWindow* owner) { owner_ = owner; }
  void SetStartFolder(std::string folder) { startFolder_ = std::move(folder); }
  void SetFilterIndex(int oneBased) { filterIndex_ = oneBased; }

  // True when the user chose a file; `fileName` then holds its path. False at
  // once without SetApplication.
  bool PromptFileName(wxWindow* owner, std::string& fileName, const std::string& filter,
                      unsigned extraFlags, unsigned titleId, bool addToRecent);

  int GetFilterIndex() const { return filterIndex_; }
  unsigned flags() const { return flags_; }
  // The wx style the dialog opens with, from the kept flags.
  long WxStyle() const;
  // "a|*.a|b|*.b||" as wx wants it: no empty trailing pairs.
  static std::string WxWildcard(const std::string& filter);

 private:
  bool open_;
  std::string defaultExtension_;
  std::string fileName_;
  unsigned flags_;
  std::string filter_;
  wxWindow* owner_;
  wxWindow* mainWindow_ = nullptr;
  wxFileHistory* recentFiles_ = nullptr;
  std::string startFolder_;
  int filterIndex_ = 1;
};
