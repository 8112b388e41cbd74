// The explorer's keyboard shortcuts: one table, from which both the key bindings
// and the shortcut shown beside a menu text are made, so a key is never bound to
// two commands and a menu never names a key that does something else.
#pragma once

#include <optional>
#include <span>
#include <string>

enum AcceleratorModifier : unsigned { ACC_CTRL = 1, ACC_SHIFT = 2, ACC_ALT = 4 };
// Function keys are kFunctionKeyBase + n; every other key is its upper-case character.
constexpr int kFunctionKeyBase = 0x100;

struct Accelerator {
  unsigned modifiers;
  int key;
  int command;
};

std::span<const Accelerator> ExplorerAccelerators();
// The window toolkit takes command ids below 0x8000; the higher classic ids
// (57601 open, 59393 status bar, ...) are moved down by 0x8000.
// The explorer's low ids all lie below 0x4000, so the mapping is reversible.
constexpr int WindowCommandId(int command) { return command >= 0x8000 ? command - 0x8000 : command; }
constexpr int ClassicCommandId(int windowId) { return windowId >= 0x4000 ? windowId + 0x8000 : windowId; }
std::optional<Accelerator> AcceleratorOfCommand(int command);
// "Ctrl+Shift+A", "Ctrl+F4".
std::string AcceleratorText(const Accelerator& accelerator);
// `text` without any shortcut it carries, followed by a tab and the command's
// shortcut from the table (none when the table has none).
std::string MenuLabel(const std::string& text, int command);
