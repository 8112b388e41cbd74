// When the explorer keeps a tray icon and what minimising and closing its
// window then do. A window whose icon could not be made (no tray on the
// desktop) minimises and closes as any other, so it can always be closed.
#pragma once

struct TrayPolicy {
  int minimizeToTray = 0;     // the options record's value (starting with the system implies it)
  int autoLoadAtStartUp = 0;

  bool IconWanted() const { return minimizeToTray != 0 || autoLoadAtStartUp != 0; }
  // Minimise, or a close the user asked for (not the Quit command).
  bool HidesInTray(bool iconCreated) const { return iconCreated && IconWanted() && minimizeToTray != 0; }
};
