// A recording host and a dispatcher whose zip side records the calls it gets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "../../../archivecore/tests/FakeZipHandler.h"
#include "OperationHost.h"
#include "OperationOutcome.h"

// Fake OperationHost that appends each call to a vector in arrival order, so a test can read the
// latest entry or the whole sequence. The three flags decide what its questions, opens and stop
// checks return.
struct RecordingHost : OperationHost {
  std::vector<std::pair<unsigned, std::string>> statuses;
  std::vector<std::pair<std::string, int>> errors;
  std::vector<std::string> afterwards;  // each error box's word on the archive
  std::vector<std::string> questions, opened, viewers;
  bool answerYes = true;
  bool openSucceeds = true;
  bool stopped = false;  // the user pressed Stop during the operation
  // Counts BeginOperation calls; EndOperation records nothing.
  int operations = 0;

  void ShowStatus(unsigned id, const std::string& arg) override { statuses.emplace_back(id, arg); }
  // Only the name and result go into errors, and the third argument is ignored. The afterward text
  // goes to afterwards at the same index.
  void ShowResultError(const char* name, int result, int, const std::string& afterward) override {
    errors.emplace_back(name, result);
    afterwards.push_back(afterward);
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return answerYes;
  }
  bool OpenInShell(const std::string& path) override {
    opened.push_back(path);
    return openSucceeds;
  }
  // A finished-folder display lands in the same opened vector as shell opens, so a check on opened
  // covers both.
  void ShowFinishedFolder(const std::string& folder) override { opened.push_back(folder); }
  bool StartViewer(const std::string& program, const std::string& file) override {
    viewers.push_back(program + " " + file);
    return openSucceeds;
  }
  void BeginOperation() override { ++operations; }
  void EndOperation() override {}
  bool StopRequested() const override { return stopped; }
  // Gives 0 when no status has been shown, so a test can read the newest status id without an
  // emptiness check.
  unsigned lastStatus() const { return statuses.empty() ? 0 : statuses.back().first; }
};

// A plan's outcome shown on `host` as the operations class shows it.
inline OperationOutcome Reported(OperationHost& host, const OperationOutcome& outcome,
                                 const std::function<void()>& showArchive = {}) {
  // Shows the outcome and hands it back, so a test can wrap a run call and still assert on its
  // result.
  ShowOutcome(host, outcome, showArchive);
  return outcome;
}

// Every entry point returns result, so setting it once makes each following call report that code.
struct RecordingZip {
  std::vector<ExtractRequest> extracts;
  std::vector<AddRequest> adds;
  std::vector<std::string> deletes;
  std::vector<std::vector<std::string>> deletedNames;
  std::vector<std::string> tests;
  int result = 0;
  // Run by an extraction, to put files where the back end would.
  std::function<void(const ExtractRequest&)> onExtract;

  // Each lambda captures this, so the RecordingZip must outlive the handler and any dispatcher
  // built from it.
  FakeZipHandler EntryPoints() {
    FakeZipHandler zip;
    zip.extractFiles = [this](const ExtractRequest& a, EngineHostCallback) {
      extracts.push_back(a);
      if (onExtract) onExtract(a);
      return result;
    };
    zip.addFiles = [this](const AddRequest& a, EngineHostCallback) {
      adds.push_back(a);
      return result;
    };
    zip.deleteEntries = [this](const std::string&, const std::string& spec, bool, EngineHostCallback) {
      deletes.push_back(spec);
      return result;
    };
    zip.deleteEntryNames = [this](const std::string&, const std::vector<std::string>& names,
                                  EngineHostCallback) {
      deletedNames.push_back(names);
      return result;
    };
    zip.testArchive = [this](const std::string&, const std::string& password, EngineHostCallback) {
      tests.push_back(password);
      return result;
    };
    return zip;
  }
};

// Builds a bare list row, with isFolder stored as 1 or 0.
inline ArchiveItem Row(std::string name, bool folder = false, bool up = false) {
  ArchiveItem item;
  item.name = std::move(name);
  item.isFolder = folder ? 1 : 0;
  item.isUpItem = up;
  return item;
}
