// Keyboard focus that shows in the views, as GTK users look for it: the
// selection takes the accent colour only in the view that has the focus (a grey
// of the same weight elsewhere), and the current row carries a solid outline.
#pragma once

class wxColour;

// For the views wx draws itself (folder trees, file lists): once per process.
void UseFocusAwareSelection();
// For a native GTK tree view (a wxDataViewCtrl's GtkGetTreeView()).
void ShowFocusInTreeView(void* gtkTreeView);
// The selection's fill where the view has no focus.
wxColour UnfocusedSelectionColour();
