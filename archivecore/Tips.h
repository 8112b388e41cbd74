// The hints and tips the explorer shows: the list read from its tips file, and
// the scrolling of one tip in its window as a machine of timer ticks.
#pragma once

#include <string>
#include <vector>

inline constexpr char kTipsFileName[] = "BrontalExplorerTipsAndHintsFile.txt";

// Entry 0 is `welcome`; then the file's lines, each kept with its line break
// and cut into pieces of 259 characters, 39 entries at most. A missing file gives
// the `missing` texts after the welcome; an unreadable one the welcome alone.
// Carriage returns are dropped; a line that is not UTF-8 is read as Latin-1.
std::vector<std::string> LoadTips(const std::string& path, const std::string& welcome,
                                  const std::vector<std::string>& missing);

// One tip in its window: it scrolls up a pixel a tick, pauses when its top
// reaches the window's top (and, when taller than the window, when its end
// reaches the bottom), and asks for the next tip once it has left at the top.
struct TipScroll {
  int offset = 0;          // the content's top relative to the window's top
  int contentHeight = 0;
  int windowHeight = 0;
  bool paused = false;
  bool wrap = true;        // false: the next tip enters from the bottom
  int scrollInterval = 80; // ms a tick
  int pauseInterval = 5000;

  struct Tick {
    bool nextTip = false;    // show the next tip
    bool startPause = false; // start the pause timer
  };
  Tick OnScrollTick();
  void OnPauseEnded() { paused = false; }
};
