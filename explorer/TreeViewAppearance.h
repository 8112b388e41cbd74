// The parts of the list's appearance GTK's tree view draws itself: grid lines,
// and opening with a single click while the row under the pointer is selected;
// and its cursor row.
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

// Makes `row` the cursor row, chosen alone and scrolled into view, as a click
// does. (wx's SetCurrentItem would swap the selection function the list's
// drag of several rows keeps.)
void SetTreeViewCursorRow(wxDataViewCtrl* list, unsigned row);
