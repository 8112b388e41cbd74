/*
 * Keeps the explorer's keyboard shortcuts in one constant table; the binding list, the lookup by
 * command and the menu labels all read it, and a shortcut's text is built from its modifier bits
 * and key each time it is asked for.
 */
#include "Accelerators.h"

namespace {

// F(5) is kFunctionKeyBase + 5, which AcceleratorText shows as "F5".
constexpr int F(int n) { return kFunctionKeyBase + n; }

// Only commands the window carries out have a key; a command gets its key when
// it is built. No printable key is taken without Ctrl or Alt (typing needs it).
constexpr Accelerator kTable[] = {
    {ACC_CTRL, 'Q', 57665},           {ACC_CTRL, 'N', 57600},
    {ACC_CTRL, 'O', 57601},           {ACC_CTRL | ACC_SHIFT, 'A', 1696},
    {ACC_CTRL, 'L', 1700},            {ACC_CTRL, 'E', 1697},
    {ACC_CTRL, 'I', 1701},            {ACC_CTRL, 'T', 1699},
    {ACC_CTRL | ACC_SHIFT, 'V', 1698}, {ACC_CTRL, 'D', 1706},
    {ACC_CTRL, F(4), 639},            {ACC_CTRL, F(5), 640},
    {ACC_CTRL, 'A', 1705},            {ACC_CTRL | ACC_SHIFT, 'T', 1711},
    {ACC_CTRL, '1', 347},             {ACC_CTRL, '2', 350},
    {ACC_CTRL, '3', 59548},           {ACC_CTRL, '4', 59549},
    {ACC_CTRL, '5', 59560},           {ACC_CTRL, '6', 59561},
    {ACC_CTRL, 'F', 666},             {ACC_CTRL, F(6), 1694},
    {ACC_CTRL | ACC_SHIFT, '1', 586}, {ACC_CTRL | ACC_SHIFT, '2', 587},
    {ACC_CTRL | ACC_SHIFT, '3', 588},
    {ACC_CTRL, 'C', 558},             {ACC_CTRL, 'M', 559},
    {ACC_CTRL, 'R', 560},             {ACC_CTRL | ACC_ALT, 'Z', 562},
    {ACC_CTRL | ACC_SHIFT, 'E', 561},
};

}  // namespace

std::span<const Accelerator> ExplorerAccelerators() { return kTable; }

std::optional<Accelerator> AcceleratorOfCommand(int command) {
  // A plain scan that returns the first row carrying the command.
  for (const Accelerator& a : kTable)
    if (a.command == command) return a;
  return std::nullopt;
}

std::string AcceleratorText(const Accelerator& a) {
  std::string text;
  // The parts always come in the order Ctrl, Alt, Shift, whatever the bits: {ACC_CTRL | ACC_SHIFT,
  // 'A'} gives "Ctrl+Shift+A".
  if (a.modifiers & ACC_CTRL) text += "Ctrl+";
  if (a.modifiers & ACC_ALT) text += "Alt+";
  if (a.modifiers & ACC_SHIFT) text += "Shift+";
  if (a.key >= kFunctionKeyBase) text += "F" + std::to_string(a.key - kFunctionKeyBase);
  else text += static_cast<char>(a.key);
  return text;
}

std::string MenuLabel(const std::string& text, int command) {
  // Everything from the first tab on is dropped, so "Open\tOld" for the command of {ACC_CTRL, 'O'}
  // becomes "Open\tCtrl+O".
  std::string label = text.substr(0, text.find('\t'));
  if (const auto a = AcceleratorOfCommand(command)) label += "\t" + AcceleratorText(*a);
  return label;
}
