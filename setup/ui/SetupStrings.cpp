/*
 * The setup program's texts, kept as numbered entries and turned into kSetupStringTable, which
 * main registers before anything is shown. LoadString and FormatString look texts up by these
 * numbers, and each %s in an entry takes one argument, in order. The numbers are not consecutive
 * and are grouped by use: detection and uninstall messages, installation and removal steps,
 * results, about-box lines, and the options page's labels from 1121 up.
 */
#include "SetupStrings.h"

namespace {

// Each number here must match the code that asks for it. Examples: 134 is the caption of every
// setup message box; 131 is the Cancel question; 163 is the running-programs warning. 268 takes
// the product title and then the version for the about box. 270 takes the installer's name and
// then the damage text, and that text can itself span lines. The step texts 242 to 253 and 261 to
// 262 each take one argument. An entry must carry exactly as many %s as the arguments its caller
// passes.
constexpr StringTableEntry kEntries[] = {
    {102, "Brontal Setup detected the following version(s) of Brontal Explorer already installed "
          "on this computer!"},
    {103, "Brontal Setup has not detected any older versions of Brontal Explorer installed on this "
          "computer!"},
    {104, "Setup needs to uninstall %s, v.%s before installing the new Version of %s!"},
    {105, "Click on a product in the list box above for details..."},
    {106, "No previous versions of Brontal Explorer detected..."},
    {115, "%s is not installed on this computer, and none of its settings, scheduled tasks or "
          "context-menu entries were found: there is nothing to uninstall."},
    {119, "Folder not found!"},
    {120, "Folder present on disk,"},
    {121, "Preparing to Uninstall %s!"},
    {123, "Welcome to %s Setup!"},
    {125, "Press 'Install Brontal Explorer' on the link above, or press Finish to exit without any "
          "changes!"},
    {127, "If you would like to continue Uninstalling %s, press Next!  Press Cancel to exit without "
          "any changes."},
    {129, "Please wait, uninstalling '%s'..."},
    {131, "Are you sure you would like to cancel installation?"},
    {133, "Please accept the Installation Agreement..."},
    {134, "Brontal Installer"},
    {136, "You must accept the End User License Agreement before continuing %s Installation..."},
    {137, "Click..."},
    {138, "Click to get more information on the previously installed product!"},
    {147, "Setup was unable to find the location folder for %s, Ver.%s. Some components may still "
          "need to be uninstalled or removed!"},
    {162, "The Setup program will install %s on your computer"},
    {163, "All Brontal Explorer Windows and dialog boxes should be closed in order to correctly "
          "uninstall!"},
    {232, "Browse for Brontal Explorer Installation Folder..."},
    {238, "'%s' was uninstalled successfully!"},
    {240, "Congratulations! You have successfully installed %s!"},
    {242, "Removing %s files"},
    {243, "Removing internal %s  folders..."},
    {244, "Removing %s  Registry Associations"},
    {245, "Removing %s Uninstall registry keys..."},
    {246, "Removing %s registry keys..."},
    {247, "Removing %s shortcuts and program group..."},
    {248, "Initializing %s installation..."},
    {249, "Copying %s files..."},
    {250, "Creating %s registry keys..."},
    {251, "Creating %s registry file associations..."},
    {252, "Creating %s shortcuts and program group..."},
    {253, "Registering %s components..."},
    {254, "Cannot start %s."},
    {255, "The installation folder cannot be used:"},
    {256, "The installation of %s did not complete!"},
    {257, "It stopped at the step \"%s\":"},
    {258, "Nothing more was installed. Press Done to exit, and run the setup again once the cause "
          "is mended."},
    {259, "%s is installed in %s"},
    {260, "'%s' was not removed completely! These stayed:"},
    {261, "Closing the running %s programs..."},
    {262, "Unregistering the %s context menu..."},
    {263, "Also remove my settings, favourites, saved searches and histories"},
    {264, "Setup will remove %s from this computer: its programs, shortcuts, file associations and "
          "context-menu entries."},
    {267, "About Brontal Setup"},
    {268, "Brontal Setup for %s, version %s"},
    {269, "Brontal, makers of archive tools for the desktop."},
    {270, "The installer %s is damaged and cannot install anything:\n%s\nPlease get the installer again."},
    {271, "Only the settings of %s were found: it was not installed by this setup (programs that ran from "
          "their own folder, or an uninstall that kept the settings, leave them). Next removes these "
          "settings, with the context-menu entries and scheduled tasks they registered; no program file is "
          "touched."},
    {272, "'%s' settings removed!"},
    {273, "Removed: the installed files, launchers, file associations and context menu, and your settings."},
    {274, "Removed: the installed files, launchers, file associations and context menu. Your settings stay."},
    {275, "Settings only: nothing was installed by this setup, so no program file was removed; the settings "
          "went, with the context-menu entries they registered."},
    {276, "No file was removed: nothing was installed by this setup. Only its records of this copy went."},
    {277, "The removal stopped before it was complete; run the uninstall again."},
    {280, "These programs of the installation are still running and did not close:%s\n\n"
          "Remove their files all the same? With No they stay installed until the programs end "
          "and the uninstall runs again."},
    {1121, "Launch %s when installation completes"},
    {1122, "Installation Folder for %s"},
    {1123, "Create Desktop %s Shortcut "},
    {1124, "Create Start Menu %s Shortcut "},
    {1125, "Create Quick Menu %s Shortcut "},
    {1126, "Create %s Start Menu Program Group"},
    {1127, "Use %s as the default zip program."},
    {1128, "Please wait, installing %s!"},
    {1129, "To reinstall %s, click here:"},
    {1130, "I accept the agreement"},
    {1131, "I don't accept the agreement"},
    {1132, "Browse"},
    {1133, "Installation Options"},
    {1134, "Options"},
    {1135, "Version:"},
    {1136, "Folder:"},
    {1137, "Click to browse folder!"},
    {1138, "&About"},
    {1139, "Install %s"},
};

}  // namespace

// Built from the whole array, so adding an entry only needs a new line above with an unused
// number.
const CStringTable kSetupStringTable(kEntries);
