// The base of the settings sheet's option pages. Pages fill from, and share
// values through, the sheet's working copy of the settings record; only OK
// writes into the record itself, and only from pages the user visited.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "MyResizePropPage.h"

class CProgramSettings;

class CSettingsPage : public CMyResizePropPage {
 public:
  CSettingsPage(int templateId, CProgramSettings& working)
      : CMyResizePropPage(templateId), working_(working) {}

  // The page becomes the shown one, or stops being it.
  virtual void OnSetActive() {}
  virtual void OnKillActive() {}
  // Why OK cannot store the page's values (empty when it can).
  virtual std::string Problem() const { return {}; }
  // Writes what the page shows into `record`.
  virtual void OnOK(CProgramSettings& record) = 0;

  bool visited() const { return visited_; }
  void MarkVisited() { visited_ = true; }
  // What OK could not apply (files, keys), for the one message after the sheet.
  std::vector<std::string> TakeFailures() { return std::exchange(failures_, {}); }

 protected:
  CProgramSettings& working_;
  std::vector<std::string> failures_;

 private:
  bool visited_ = false;
};
