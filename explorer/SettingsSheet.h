// The explorer's settings sheet: the option pages over the settings record.
#pragma once

#include <string>
#include <vector>

class CBrontalExplorerListView;
class CMyResizePropSheet;
class CProgramSettings;
class wxWindow;

// The pages' fixed places; callers open the sheet on one of them.
enum SettingsPageIndex {
  kGeneralSettingsPage = 0,
  kDirectoriesSettingsPage = 1,
  kCompressionSettingsPage = 2,
  kMultiVolumeSettingsPage = 3,
  kShellIntegrationSettingsPage = 4,
  kStartUpSettingsPage = 5,
  kViewSettingsPage = 6,
};

struct SettingsSheetResult {
  bool accepted = false;
  // The context-menu options differ from what they were before the sheet.
  bool contextMenuChanged = false;
  std::vector<std::string> failures;  // what the pages could not apply
};

// Shows the sheet on `startPage` (-1: the page shown when it last closed). On
// OK the pages the user visited write their values into `record`; the record
// is not saved here. Cancel leaves `record` as it was (column changes on
// `list`, made at once, stay).
SettingsSheetResult RunSettingsSheet(wxWindow* parent, int startPage, CProgramSettings& record,
                                     CBrontalExplorerListView* list);

// Keeps the settings pages of `sheet` told when they are shown and left,
// marks the ones the user saw, and refuses OK while a seen page holds a value
// it cannot store. Pages of other kinds in the sheet are left alone.
void TrackSettingsPages(CMyResizePropSheet& sheet);

// Writes the file managers' context-menu actions again from the stored
// options, calling the launcher beside the explorer. Returns what failed.
std::vector<std::string> RegisterContextMenuActions();

// One message listing `failures` (nothing when there are none).
void ReportSettingsFailures(wxWindow* owner, const std::vector<std::string>& failures);
