/*
 * Wraps wxFileDialog for open or save prompts whose choices carry over to the next call: the flags
 * only grow, and the filter index and the folder last chosen are kept in members. SetApplication
 * must come first, because PromptFileName gives up without a main window.
 */
#include "XTendedFileDlg.h"

#include <wx/filedlg.h>
#include <wx/filehistory.h>

#include "StringTable.h"
#include "WxText.h"

CXTendedFileDlg::CXTendedFileDlg(bool open, std::string defaultExtension, std::string fileName,
                                 unsigned flags, std::string filter, wxWindow* parent)
    : open_(open),
      defaultExtension_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      flags_(flags),
      filter_(std::move(filter)),
      owner_(parent) {}

void CXTendedFileDlg::SetApplication(wxWindow* mainWindow, wxFileHistory* recentFiles) {
  mainWindow_ = mainWindow;
  recentFiles_ = recentFiles;
}

std::string CXTendedFileDlg::WxWildcard(const std::string& filter) {
  std::string wildcard = filter;
  while (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
  return wildcard.empty() ? std::string("All Files (*)|*") : wildcard;
}

long CXTendedFileDlg::WxStyle() const {
  if (open_) return wxFD_OPEN;
  return wxFD_SAVE | ((flags_ & kOverwritePrompt) ? wxFD_OVERWRITE_PROMPT : 0);
}

bool CXTendedFileDlg::PromptFileName(wxWindow* owner, std::string& fileName,
                                     const std::string& filter, unsigned extraFlags,
                                     unsigned titleId, bool addToRecent) {
  if (mainWindow_ == nullptr) return false;
  // Extra flags build up across calls and are masked to kKeptFlags, of which WxStyle reads only
  // the overwrite bit.
  flags_ = (flags_ | extraFlags) & kKeptFlags;
  if (owner != nullptr) owner_ = owner;
  wxWindow* parent = owner_ != nullptr ? owner_ : mainWindow_;
  wxFileDialog dialog(parent, ToWx(LoadString(titleId)), ToWx(startFolder_), ToWx(fileName),
                      ToWx(WxWildcard(filter)), WxStyle());
  // filterIndex_ is one-based and wx is zero-based: a stored 2 selects the dialog's second pair,
  // index 1.
  dialog.SetFilterIndex(filterIndex_ > 0 ? filterIndex_ - 1 : 0);
  if (dialog.ShowModal() != wxID_OK) return false;
  fileName = FromWx(dialog.GetPath());
  filterIndex_ = dialog.GetFilterIndex() + 1;
  startFolder_ = FromWx(dialog.GetDirectory());
  // On save, "/tmp/report" with extension "txt" becomes "/tmp/report.txt", while "/tmp/report.csv"
  // keeps its own.
  if (!open_ && !defaultExtension_.empty() &&
      fileName.find('.', fileName.rfind('/') + 1) == std::string::npos)
    fileName += (defaultExtension_.front() == '.' ? "" : ".") + defaultExtension_;
  if (addToRecent && recentFiles_ != nullptr) recentFiles_->AddFileToHistory(ToWx(fileName));
  return true;
}
