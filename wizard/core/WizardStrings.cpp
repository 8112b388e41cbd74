#include "WizardStrings.h"

namespace {

constexpr StringTableEntry kEntries[] = {
    {102, "Morvik File Verification Failed! File may have been tampered!"},
    {103, "Morvik Parameters File not found. Task Scheduling information may have been changed!"},
    {105, "&About Brontal Explorer Wizard..."},
    {109, "Are you sure you would like to stop current operation?"},
    {110, "Adding Files to ZIP '%s'."},
    {111, "Updating Files to ZIP '%s'."},
    {112, "Extracting ZIP %s'."},
    {114, "Please wait for the operation to complete or press Stop to cancel."},
    {117, "Operation Has Completed Successfully!"},
    {118, "Operation Has Completed, but with Errors!"},
    {119, "Operation has been canceled, at user request!"},
    {121, "You can Email the ZIP File, Open it using Brontal Explorer or simply press Done to Exit."},
    {123, "You have selected to delete %d items.\nAre you sure you would like to delete the files "
          "after ZIP Operation completes?"},
    {128, "Processed so far: %d files. "},
    {131, "Zip TASK Scheduled by '%s', %s at %02d:%03d:%02d."},
    {133, "NewZIP"},
    {135, "UpdateZIP"},
    {136, "Scheduled %s %s"},
    {139, "UnZIP"},
    {141, "Linux Task Scheduler Tip"},
    {144, "This System is %s. Scheduled tasks run under your own account and need no password.\nA "
          "systemd user timer runs only while you are logged in, unless lingering is on (loginctl "
          "enable-linger)!"},
    {148, "EVENT Time"},
    {149, "Warning!"},
    {151, "Operation"},
    {163, "No files skipped. Operation Stopped!"},
    {168, "Item Processed"},
    {171, "No Additional LOG Information Collected!"},
    {173, "Starting Morvik '%s'"},
    {174, "Scheduled ZIP Task '%s' Could Not Be Created/Updated. Please press 'Yes' to Return to "
          "check your Zip Task parameters..."},
    {175, "ZIP Task '%s' has been successfully Created(Updated)! However, a systemd user timer runs "
          "only while you are logged in: turn lingering on (loginctl enable-linger) for the Morvik "
          "to run while you are logged out!"},
    {179, "Command line file verification OK! "},
    {180, "Monitoring Status: Automatic Morvik Operation !"},
    {182, "Operation Monitoring Activated! Morvik will be created!"},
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
    {364, "You have selected to delete %s items.\nAre you sure you would like to delete the files "
          "after ZIP Operation completes?"},
    {576, "Processing:"},
    {618, "Insert a name string for your ZIP Task!"},
    {619, "Insert a comment string for your ZIP Task!"},
    {620, "Leave this check if your ZIP Task already exists"},
    {627, "Reading the task information file ended unexpectedly. The task cannot run."},
    {630, "Morvik File Information Not Found! File may have been deleted!"},
    {634, "File Processed"},
    {635, "Scheduling file for deletion"},
    {636, "File deleted"},
    {637, "TASK Log activity for '%s'"},
};

}  // namespace

const CStringTable kWizardStringTable(kEntries);
