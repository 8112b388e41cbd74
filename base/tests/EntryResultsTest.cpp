#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "EntryResults.h"
#include "ResultCodes.h"

namespace {

using Told = std::vector<std::pair<std::string, int>>;

TEST(EntryResults, FailuresAreToldAndTheRunGoesOnUnlessNothingLaterCanWork) {
  struct Case {
    std::vector<std::pair<std::string, int>> notes;
    bool goesOn;     // after the last note
    int result;
    Told told;
  };
  const Case cases[] = {
      {{{"a", AR_OK}, {"b", AR_SKIPPED}}, true, AR_SKIPPED, {}},
      {{{"a", AR_BAD_CRC}, {"b", AR_OK}, {"c", AR_NAME_TOO_LONG}}, true, AR_BAD_CRC,
       {{"a", AR_BAD_CRC}, {"c", AR_NAME_TOO_LONG}}},
      // A full disk or no memory ends the run with that reason, whatever failed before.
      {{{"a", AR_BAD_CRC}, {"b", AR_DISK_FULL}}, false, AR_DISK_FULL,
       {{"a", AR_BAD_CRC}, {"b", AR_DISK_FULL}}},
      {{{"a", AR_OUT_OF_MEMORY}}, false, AR_OUT_OF_MEMORY, {{"a", AR_OUT_OF_MEMORY}}},
      // A stop is no entry's failure: not told.
      {{{"a", AR_BAD_CRC}, {"b", AR_CANCELLED}}, false, AR_CANCELLED, {{"a", AR_BAD_CRC}}},
      // A damaged name is told whole, though hosts take texts that end at a NUL.
      {{{std::string("..\0/y", 5), AR_BAD_STRUCTURE}}, true, AR_BAD_STRUCTURE,
       {{"..\u2400/y", AR_BAD_STRUCTURE}}},
  };
  for (const Case& c : cases) {
    Told told;
    EntryResults results([&told](const std::string& name, int rc) { told.emplace_back(name, rc); });
    bool goesOn = true;
    for (const auto& [name, rc] : c.notes) goesOn = results.Note(name, rc);
    SCOPED_TRACE(c.notes.back().first + " " + std::to_string(c.notes.back().second));
    EXPECT_EQ(goesOn, c.goesOn);
    EXPECT_EQ(results.ended(), !c.goesOn);
    EXPECT_EQ(results.result(), c.result);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(results.failedCount(), c.told.size());
  }
}

// Workers finish entries out of order: the host still hears the failures in
// the archive's order, each with its own reason, so the first it names is the
// first in the archive.
TEST(EntryResults, OfResultsAsBadTheEarliestEntrysIsKeptWhateverOrderTheyCome) {
  std::vector<std::pair<std::string, int>> told;
  {
    EntryResults results([&told](const std::string& name, int rc) { told.emplace_back(name, rc); });
    results.NoteAt(7, "late", AR_BAD_STRUCTURE);
    results.NoteAt(2, "early", AR_BAD_CRC);
    results.NoteAt(1, "earliest", AR_SKIPPED);  // a skip is not as bad
    results.NoteAt(0, "first", AR_NAME_TOO_LONG);
    EXPECT_EQ(results.result(), AR_NAME_TOO_LONG) << "the earliest entry's";
    EXPECT_EQ(results.firstFailed(), "first");
  }
  const std::vector<std::pair<std::string, int>> inOrder = {
      {"first", AR_NAME_TOO_LONG}, {"early", AR_BAD_CRC}, {"late", AR_BAD_STRUCTURE}};
  EXPECT_EQ(told, inOrder);
}

}  // namespace
