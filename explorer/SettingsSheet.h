// The explorer's settings sheet: the option pages over the settings record.
#pragma once

class CBrontalExplorerListView;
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

// Shows the sheet on `startPage` (-1: the page shown when it last closed). On
// OK the pages the user visited write their values into `record` and true is
// returned; the record is not saved here. Cancel leaves `record` as it was
// (column changes on `list`, made at once, stay).
bool RunSettingsSheet(wxWindow* parent, int startPage, CProgramSettings& record,
                      CBrontalExplorerListView* list);
