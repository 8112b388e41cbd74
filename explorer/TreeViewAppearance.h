// The parts of the list's appearance GTK's tree view draws itself: grid lines,
// and opening with a single click while the row under the pointer is selected.
#pragma once

#include "ViewSettingsModel.h"

class wxDataViewCtrl;

void ApplyTreeViewAppearance(wxDataViewCtrl* list, const ListAppearance& appearance);

// What the tree view does now; for tests.
struct TreeViewState {
  bool gridLines = false;
  bool singleClick = false;
  bool hoverSelection = false;
};
TreeViewState ReadTreeViewState(wxDataViewCtrl* list);
