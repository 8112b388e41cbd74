// Lets the desktop move a top-level window from a press inside it, as a press
// on its title bar does: the window manager (or the toolkit, without one)
// follows the pointer until the button is released.
#pragma once

class wxPoint;
class wxTopLevelWindow;

// Starts the move for the left button pressed at `screenPoint`; false when
// `window` is not shown yet.
bool BeginWindowMoveDrag(wxTopLevelWindow* window, const wxPoint& screenPoint);
