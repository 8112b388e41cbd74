/*
 * Builds each file manager's static description of the enabled commands: Dolphin service-menu
 * files, Nemo action files and Thunar action records. All of them come from StaticCommands, so
 * every format shows the same commands in the same order. Each action runs the launcher with
 * LauncherCommand's fixed words followed by %F, quoted to suit how that file manager parses its
 * command line. The folder functions place each format under the XDG data and config homes.
 */
#include "FileManagerFormats.h"

#include "DesktopEntry.h"
#include "XdgFolders.h"

namespace {

using shell::EscapeKeyFileString;

std::string ActionName(const ContextMenuCommand& command) {
  // The mode word is followed by the command number, for example the unzip command numbered 2.
  // This name is the Dolphin action group and part of the Nemo file name and Thunar id, so it must
  // differ per command.
  return std::string(MenuModeWord(command.mode)) + std::to_string(command.commandNumber);
}

// The launcher's words quoted for GLib's parser, then %F; '%' doubled where the
// file manager reads field codes.
std::string ShellCommandLine(const RegistrationContext& context,
                             const ContextMenuCommand& command, bool doublePercent) {
  std::string line;
  // Only the launcher path can hold '%', since the other words are fixed; doubling writes '%%' so
  // a literal '%' is not read as a field code.
  for (const char c : ShellQuote(context.launcherPath)) {
    line += c;
    if (doublePercent && c == '%') line += '%';
  }
  // The other words are fixed and need no quotes.
  const std::vector<std::string> words = LauncherCommand(context.launcherPath, command);
  for (size_t i = 1; i < words.size(); ++i) line += " " + words[i];
  return line + " %F";
}

void AppendDolphinActions(std::string* text, const std::vector<ContextMenuCommand>& commands,
                          const RegistrationContext& context) {
  for (const ContextMenuCommand& command : commands) {
    *text += "\n[Desktop Action " + ActionName(command) + "]\n";
    *text += "Name=" + EscapeKeyFileString(command.label) + "\n";
    if (!context.iconFile.empty()) *text += "Icon=" + EscapeKeyFileString(context.iconFile) + "\n";
    *text += "Exec=" + shell::BuildExecValue(LauncherCommand(context.launcherPath, command)) +
             " %F\n";
  }
}

GeneratedFile DolphinFile(const std::string& name, const std::vector<ContextMenuCommand>& commands,
                          const std::string& selectionKeys, const ContextMenuOptions& options,
                          const RegistrationContext& context) {
  std::string text = "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n";
  text += selectionKeys;
  text += "Actions=";
  // Each name here must match a [Desktop Action ...] group written below.
  for (const ContextMenuCommand& command : commands) text += ActionName(command) + ";";
  text += "\n";
  if (options.cascade)
    text += "X-KDE-Submenu=" + EscapeKeyFileString(SubmenuCaption(commands[0].mode)) + "\n";
  AppendDolphinActions(&text, commands, context);
  // KIO runs service menus in the user's folder only when they are executable.
  return {DolphinFolder() + "/" + kOwnActionPrefix + name + ".desktop", text, 0755};
}

std::vector<ContextMenuCommand> OfMode(const std::vector<ContextMenuCommand>& commands,
                                       MenuMode mode) {
  std::vector<ContextMenuCommand> out;
  for (const ContextMenuCommand& command : commands) {
    if (command.mode == mode) out.push_back(command);
  }
  return out;
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  std::string out = "'";
  for (const char c : word) {
    // Nothing is special inside single quotes, so a quote closes, adds an escaped quote and
    // reopens: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::vector<ContextMenuCommand> StaticCommands(const ContextMenuOptions& options) {
  std::vector<ContextMenuCommand> commands;
  // With the menu off there are no commands, so every format writes nothing.
  if (!options.usage) return commands;
  for (int n = 0; n < 3; ++n) {
    if (options.extractionItems[n]) commands.push_back(FixedCommand(MenuMode::kUnzip, n));
  }
  for (int n = 0; n < 3; ++n) {
    if (options.addItems[n]) commands.push_back(FixedCommand(MenuMode::kZip, n));
  }
  return commands;
}

std::vector<std::string> LauncherCommand(const std::string& launcherPath,
                                         const ContextMenuCommand& command) {
  return {launcherPath, "--run", std::string(MenuModeWord(command.mode)),
          std::to_string(command.commandNumber), "--"};
}

std::string DolphinFolder() { return shell::DataHome() + "/kio/servicemenus"; }
std::string NemoFolder() { return shell::DataHome() + "/nemo/actions"; }
std::string ThunarActionsFile() { return shell::ConfigHome() + "/Thunar/uca.xml"; }
std::string NautilusExtensionFile() {
  return shell::DataHome() + "/nautilus-python/extensions/brontal_cntxmenu.py";
}

std::vector<GeneratedFile> DolphinServiceMenus(const ContextMenuOptions& options,
                                               const RegistrationContext& context) {
  const std::vector<ContextMenuCommand> commands = StaticCommands(options);
  const auto unzip = OfMode(commands, MenuMode::kUnzip);
  const auto zip = OfMode(commands, MenuMode::kZip);
  std::vector<GeneratedFile> files;
  if (!unzip.empty()) {
    // Matches a single ZIP only, through its MIME type and a limit of one URL.
    files.push_back(DolphinFile("unzip", unzip, "MimeType=application/zip;\nX-KDE-MaxNumberOfUrls=1\n",
                                options, context));
  }
  if (!zip.empty()) {
    // A single ZIP gets the unzip commands; several items of any kind the zip ones.
    files.push_back(DolphinFile("zip-one", zip,
                                "MimeType=all/all;\nX-KDE-MaxNumberOfUrls=1\n"
                                "ExcludeServiceTypes=application/zip;\n",
                                options, context));
    // The two zip files split the selection: one item that is not a ZIP, or two or more items of
    // any type.
    files.push_back(DolphinFile("zip-many", zip, "MimeType=all/all;\nX-KDE-MinNumberOfUrls=2\n",
                                options, context));
  }
  return files;
}

std::vector<GeneratedFile> NemoActions(const ContextMenuOptions& options,
                                       const RegistrationContext& context) {
  std::vector<GeneratedFile> files;
  for (const ContextMenuCommand& command : StaticCommands(options)) {
    const bool unzip = command.mode == MenuMode::kUnzip;
    std::string text = "[Nemo Action]\n";
    text += "Name=" + EscapeKeyFileString(command.label) + "\n";
    text += "Comment=" + EscapeKeyFileString(command.helpText) + "\n";
    // The shell line is key-file escaped on top of its shell quoting. '%' is not doubled here
    // because registration refuses a launcher path holding one.
    text += "Exec=" + EscapeKeyFileString(ShellCommandLine(context, command, false)) + "\n";
    if (!context.iconFile.empty())
      text += "Icon-Name=" + EscapeKeyFileString(context.iconFile) + "\n";
    // Unzip shows on one selected zip or zipx file, zip on any non-empty selection.
    text += unzip ? "Selection=s\nExtensions=zip;zipx;\n" : "Selection=notnone\nExtensions=any;\n";
    text += "Quote=double\n";
    files.push_back({NemoFolder() + "/" + kOwnActionPrefix + ActionName(command) + ".nemo_action",
                     text, 0644});
  }
  return files;
}

std::vector<ThunarAction> ThunarActions(const ContextMenuOptions& options,
                                        const RegistrationContext& context) {
  std::vector<ThunarAction> actions;
  for (const ContextMenuCommand& command : StaticCommands(options)) {
    const bool unzip = command.mode == MenuMode::kUnzip;
    ThunarAction action;
    action.uniqueId = kOwnActionPrefix + ActionName(command);
    action.name = command.label;
    if (options.cascade) action.submenu = SubmenuCaption(command.mode);
    action.icon = context.iconFile;
    action.command = ShellCommandLine(context, command, true);
    action.description = command.helpText;
    action.patterns = unzip ? "*.zip;*.ZIP;*.zipx;*.ZIPX" : "*";
    // Range "1" limits unzip to one selected file; folders are offered only to the zip commands.
    action.range = unzip ? "1" : "*";
    action.directories = !unzip;
    actions.push_back(std::move(action));
  }
  return actions;
}
