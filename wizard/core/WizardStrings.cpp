/*
 * Holds the wizard's user-visible texts as id-and-text pairs in one array and publishes them as a
 * single string table. Many texts are printf-style formats, so a caller must pass arguments that
 * match the placeholders in count and type. For example, 122 takes a string and then an int, and
 * 131 takes two strings and then three numbers printed as two digits each. Some texts carry "\n"
 * or "\r\n" line breaks that the showing control has to honour.
 */
#include "WizardStrings.h"

namespace {

// Ids run in ascending order with gaps, and 123 and 364 carry the same text. The runner's
// completion step chooses among 117 (success), 118 (errors) and 119 (stopped by the user). It adds
// 121 when the Email and Open links show and 182 with the task's name when monitoring is on, and
// each failure reason uses 671. The processed count picks between 128 (plural) and 129 (singular)
// by the number. Texts 672 to 674 cover where the log page went: written, written elsewhere with a
// reason, or not written at all.
constexpr StringTableEntry kEntries[] = {
    {99, "Check this box to Monitor and Recreate this Operation using a Scheduled TASK!\nThe task "
          "runs as a timer of your session (or a crontab line), so only while you are logged in "
          "unless lingering is on (loginctl enable-linger)."},
    {102, "Morvik File Verification Failed! File may have been tampered!"},
    {103, "Morvik Parameters File not found. Task Scheduling information may have been changed!"},
    {105, "&About Brontal Explorer Wizard..."},
    {106, "Browse for UnZIP folder"},
    {107, "Are you sure you would like to delete the selected files?"},
    {108, "No Items have been selected to be added to ZIP File!"},
    {109, "Are you sure you would like to stop current operation?"},
    {110, "Adding Files to ZIP '%s'."},
    {111, "Updating Files to ZIP '%s'."},
    {112, "Extracting ZIP '%s'."},
    {114, "Please wait for the operation to complete or press Stop to cancel."},
    {116, "Click Next> to go to UnZIP folder selection page."},
    {117, "Operation Has Completed Successfully!"},
    {118, "Operation Has Completed, but with Errors!"},
    {119, "Operation has been canceled, at user request!"},
    {120, "ZIP File '%s' does not exist. ZIP must exist in order to UnZIP."},
    {121, "You can Email the ZIP File, Open it using Brontal Explorer or simply press Done to Exit."},
    {122, "ZIP File '%s' contains %d item(s)."},
    {123, "You have selected to delete %s.\nAre you sure you would like to delete the files "
          "after ZIP Operation completes?"},
    {124, "Press Next to continue with the Folder Selection Page if the checkbox above is checked..."},
    {125, "Press Next when ready to continue with Additional Parameters Page..."},
    {127, "UnZIP Folder '%s' already exists.\nIf you want to choose a new folder, press Browse or "
          "select from the history ComboBox."},
    {128, "Processed so far: %d files. "},
    {129, "Processed so far: %d file. "},
    {131, "Zip TASK Scheduled by '%s', %s at %02d:%02d:%02d."},
    {132, "Press <&Back to change your Files Selection. Current %d item(s) in list."},
    {133, "NewZIP"},
    {135, "UpdateZIP"},
    {136, "Scheduled %s %s"},
    {139, "UnZIP"},
    {141, "Linux Task Scheduler Tip"},
    {142, "Browse"},
    {144, "This System is %s. Scheduled tasks run under your own account and need no password.\nA "
          "systemd user timer runs only while you are logged in, unless lingering is on (loginctl "
          "enable-linger)!"},
    {145, "This System is %s. Scheduled tasks run under your own account and need no password.\nThey "
          "run from your crontab, so the cron service must be running!"},
    {146, "Please pick a file name for Morvik loggin information."},
    {148, "EVENT Time"},
    {149, "Warning!"},
    {151, "Operation"},
    {152, "Press Browse or New ZIP to select or create another ZIP File..."},
    {153, "ZIP File '%s' exists, but cannot be recognized as ZIP! Update Operation May Fail!"},
    {154, "No Items Found in ZIP: '%s' may be an empty ZIP File or it cannot be recognized as ZIP! "
          "Update Operation May Fail!"},
    {155, "ZIP File Name Cannot be Empty!"},
    {157, "When not picking an UnZIP folder, the default location will be on Desktop, at '%s'."},
    {160, "ZIP File '%s' does not exist and it will be created.\nPress Browse or New ZIP to select or "
          "create another ZIP File..."},
    {161, "UnZIP Folder '%s' does not exist and will be created during the UnZIP operation"},
    {162, "UnZIP Folder cannot be empty.\nPlease Enter an UnZIP Folder, Browse or Select it from the "
          "History ComboBox"},
    {163, "No files skipped. Operation Stopped!"},
    {168, "Item Processed"},
    {171, "No Additional LOG Information Collected!"},
    {173, "Starting Morvik '%s'"},
    {174, "Scheduled ZIP Task '%s' Could Not Be Created/Updated. Please press 'Yes' to Return to "
          "check your Zip Task parameters..."},
    {175, "ZIP Task '%s' has been %s. A systemd user timer runs it only while you are logged in: "
          "turn lingering on (loginctl enable-linger) for the Morvik to run while you are logged out!"},
    {176, "ZIP Task '%s' has been %s. It runs from your crontab: the cron service must be running "
          "for the Morvik to be executed!"},
    {179, "Command line file verification OK! "},
    {180, "Monitoring Status: Automatic Morvik Operation !"},
    {182, "Operation Monitoring Activated! The Morvik '%s' has been created."},
    {183, "Operation Monitoring: Not Activated! No Morvik will be created!"},
    {184, "Successful"},
    {185, "Not Totally Successful."},
    {187, "Deleting previous ZIP File, as New File is requested to be created!"},
    {188, "Processing Morvik - %s"},
    {190, "Monitoring Status: Active and Recording!"},
    {193, "End Morvik Processing!"},
    {194, "Overall Operation Result"},
    {195, "Current ZIP File Contains Encrypted (Password Protected) Files.\nStill, no password has "
          "been entered. Would you still like to continue?"},
    {196, "Create New ZIP"},
    {364, "You have selected to delete %s.\nAre you sure you would like to delete the files "
          "after ZIP Operation completes?"},
    {575, "Open New ZIP"},
    {576, "Processing:"},
    {618, "Insert a name string for your ZIP Task!"},
    {619, "Insert a comment string for your ZIP Task!"},
    {620, "Leave this check if your ZIP Task already exists"},
    {621, "Check the box for Faster ZIP Operation.\r\nPlease Note: Fast(er) Operation Means Slighty "
          "Bigger Output File"},
    {622, "Check to delete processed files after ZIPPING.\r\nUse with care at your own risk! We CANNOT "
          "Safely Guarantee Proper Usage of this Feature!"},
    {623, "Check to keep the Morvik information file encrypted, so that it cannot be viewed or changed "
          "once the TASK is scheduled."},
    {624, "Check to log the results of every scheduled run, for later review, in an HTML file."},
    {625, "The name of the HTML log file; the results of every scheduled run are added to it."},
    {626, "Press Browse to pick the HTML log file."},
    {627, "Reading the task information file ended unexpectedly. The task cannot run."},
    {630, "Morvik File Information Not Found! File may have been deleted!"},
    {634, "File Processed"},
    {635, "Scheduling file for deletion"},
    {636, "File deleted"},
    {637, "TASK Log activity for '%s'"},
    {640, "'%s' is a folder. Enter a ZIP File name inside it, or press Browse or New ZIP..."},
    {641, "The folder '%s' does not exist yet; it will be created when the operation starts."},
    {642, "ZIP File '%s' cannot be created: '%s' is not a folder."},
    {643, "ZIP File '%s' cannot be created: you may not write into '%s'."},
    {644, "Cannot create the folder '%s': %s"},
    {645, "ZIP File '%s' cannot be created under that name: the wizard writes ZIP archives, so the "
          "name must end in .zip or .jar."},
    {646, "Create mode: this file will be replaced by the new ZIP File when the operation starts."},
    {647, "These are the files now in what you chose: the folders themselves are kept."},
    {648, "Every scheduled run deletes the files it zipped, also those that came into the folders since."},
    {671, "The Following Error has been reported: %s"},
    {672, "The log page was written to '%s'."},
    {673, "The log page could not be written in '%s' (%s): it was written to '%s' instead."},
    {674, "The log page could not be written to '%s': %s"},
};

}  // namespace

// This is a namespace-scope const object, so it is built during static initialization. Another
// file's static initializer that reads it may run before it exists, because the order across
// translation units is unspecified.
const CStringTable kWizardStringTable(kEntries);
