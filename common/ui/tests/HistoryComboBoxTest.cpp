/*
 * Tests the history combo boxes against a temporary registry hive: a plain one that adds, saves on
 * destruction, reloads and selects entries, and an extended one whose stored list is capped at
 * sixteen paths, newest first. The fixture gives each test a frame and tears its children down in
 * TearDown, so controls that write their history as they are destroyed do it before the hive
 * member goes. Items reads a control's strings back in order for comparison.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <filesystem>

#include "MyHistoryComboBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "Registry.h"
#include "TemporaryHive.h"

namespace {

// Copies each string of any item container in index order through FromWx, so a whole list can be
// checked with one vector comparison.
std::vector<std::string> Items(const wxItemContainerImmutable& combo) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < combo.GetCount(); ++i) items.push_back(FromWx(combo.GetString(i)));
  return items;
}

class HistoryComboTest : public ::testing::Test {
 protected:
  void SetUp() override { frame_ = new wxFrame(nullptr, wxID_ANY, "history"); }
  // The controls save as they go, so they go while the test's hive is still there.
  void TearDown() override {
    // Destroy on a top-level frame is deferred to idle time, so the children are destroyed
    // explicitly here, while the hive member still exists.
    frame_->DestroyChildren();
    frame_->Destroy();
  }
  TemporaryHive hive_;
  wxFrame* frame_ = nullptr;
};

TEST_F(HistoryComboTest, AListRoundTripsThroughTheHiveAndIsSavedWhenTheControlGoes) {
  auto* combo = new CMyHistoryComboBox(frame_, wxID_ANY);
  // Without a history name, adding and loading both return 0; once the control is named, adding
  // returns 1 even though no key exists yet.
  EXPECT_EQ(combo->AddToHistory("/a", true), 0) << "no list name yet";
  EXPECT_EQ(combo->LoadHistory(), 0);
  combo->SetHistoryName("DefAddFolder");
  EXPECT_EQ(combo->AddToHistory("/a", false), 1) << "works before the key exists";
  combo->AddToHistory("/b", false);
  combo->AddToHistory("/c", false);
  EXPECT_EQ(combo->GetValue(), "/c");
  // Deleting the control is what writes the list, and History0 holding "/c" shows the newest entry
  // is stored first.
  delete combo;

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER,
                       "Software\\Brontal\\Brontal Explorer Common\\ComboBxs\\DefAddFolder", &key),
            ERROR_SUCCESS);
  std::string text;
  EXPECT_EQ(RegGetString(key, "History0", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "/c");
  RegCloseKey(key);

  auto* again = new CMyHistoryComboBox(frame_, wxID_ANY, "/typed");
  again->SetHistoryName("DefAddFolder");
  // The constructor's text comes first, then the stored list newest first: "/typed", "/c", "/b",
  // "/a".
  EXPECT_EQ(Items(*again), (std::vector<std::string>{"/typed", "/c", "/b", "/a"}))
      << "listed once named, so the drop-down is there to open";
  EXPECT_EQ(again->LoadHistory(), 1);
  // The list was already loaded when the name was set, and a second load still leaves four items
  // because duplicates are not added.
  EXPECT_EQ(again->GetCount(), 4u) << "loading again adds nothing twice";
  again->LoadAndSelect("/b");
  EXPECT_EQ(again->GetValue(), "/b");
  EXPECT_EQ(again->FindItem("/B"), -1) << "host paths compare exactly";
  EXPECT_GE(again->AdjustDroppedWidth(), again->GetSize().GetWidth());
}

TEST_F(HistoryComboTest, ExtendedListsKeepSixteenPathsWithTheirIcons) {
  const std::string folder = hive_.folder();
  auto* combo = new CMyHistoryComboBoxExtended(frame_, wxID_ANY);
  combo->SetHistoryName("UnZipPaths");
  // Twenty paths f0 to f19, then the folder: sixteen are kept, with the folder first and f19 down
  // to f5 after it (1 + 15), so f5 is last.
  for (int i = 0; i < 20; ++i) combo->AddToHistory(folder + "/f" + std::to_string(i), false);
  combo->AddToHistory(folder, true);
  EXPECT_EQ(CMyHistoryComboBoxExtended::GetPathIconIndex(folder), CMyHistoryComboBoxExtended::kIconFolder);
  EXPECT_EQ(CMyHistoryComboBoxExtended::GetPathIconIndex(folder + "/missing"),
            CMyHistoryComboBoxExtended::kIconUnknown);

  std::vector<std::string> stored;
  combo->Store().Load(&stored);
  ASSERT_EQ(stored.size(), 16u);
  EXPECT_EQ(stored.front(), folder);
  EXPECT_EQ(stored.back(), folder + "/f5");
}

}  // namespace
