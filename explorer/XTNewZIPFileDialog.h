// Naming a new archive: the desktop's save dialog offering every kind the suite
// can write, with "Add Files Dialog" to go on to adding files. The chosen kind's
// extension is put on the name, and only then is an existing file asked about.
#pragma once

#include <string>

#include "NewArchivePlan.h"

class wxWindow;

class CXTNewZIPFileDialog {
 public:
  explicit CXTNewZIPFileDialog(wxWindow* parent, std::string title = "Create New ZIP File");

  // True when the user named an archive (and agreed to replace an existing one).
  bool DoModal();
  // What the dialog returns for a typed name and a chosen kind; asks before
  // replacing when the final name exists (`confirmReplace` answers).
  bool Accept(const std::string& typedPath, int filterIndex, bool continueFlag);

  const NewArchiveChoice& GetChoice() const { return choice_; }
  bool GetContinueFlag() const { return continue_; }

 private:
  wxWindow* parent_;
  std::string title_;
  NewArchiveChoice choice_;
  bool continue_ = true;
};
