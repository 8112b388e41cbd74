// The in-place program: reads its command, runs one dialog (or its operation at
// once), and ends with status 0 after success or cancel, 1 after a failure.
#pragma once

#include <string>
#include <vector>

#include "SuiteApp.h"

#include "EngineHostCallback.h"
#include "InPlaceCommand.h"

enum class InPlaceOutcome { kDone, kCancelled, kFailed };
// A cancel in the middle of the work is the user's answer: no failure.
InPlaceOutcome OutcomeOf(int rc);

class CInPlaceApp : public CSuiteApp {
 public:
  bool OnInit() override;
  int OnRun() override;

  // Sets up what both dialogs need: the string table, profile, history key
  // and message boxes.
  static void PrepareProgram();
  // Runs what the command asks for.
  static InPlaceOutcome RunCommand(const InPlaceCommand& command);

  // The progress window around each operation; the host callback forwards to it.
  static void ShowProgress();
  static void HideProgress();
  static bool IsBusy();
  // `message` with the entry the last operation failed at (or how many did).
  static std::string WithFailedItems(const std::string& message);
  // The files the last add could not take, each named with its reason by the
  // add: the one, or how many and the first; empty when none failed.
  static std::string FailedSources();
  // Whether the last operation's result `rc` is that of its items alone: one
  // left out, the archive written with the rest.
  static bool OnlyItemsFailed(int rc);
  // What the last operation did otherwise than asked, one line each; empty when nothing.
  static std::string ItemWarnings();
  // How many existing files the last operation left as they were at the
  // user's answer, and the first of them.
  static size_t SkippedItems();
  static std::string FirstSkippedItem();
  static void ShowHelp();

 private:
  int exitCode_ = 0;
};

// Every operation's callback: the reply starts at 0; without a progress window
// it answers 0, else the progress window handles the call.
int InPlaceHostCallback(int code, const char* text, int percent, void* context,
                        OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                        std::string* strA, std::string* strB, int* reply);
