/*
 * Tests the functions that turn zip-kit callbacks into calls on the host callback stored in the
 * shared adapter state. Status reports are forwarded with an item or total code. Message kinds are
 * answered either by a fixed value or by a message box whose caption comes from the registered
 * string table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageBox.h"
#include "StringTable.h"
#include "ZipCallbackTranslators.h"

namespace {

std::vector<std::pair<int, std::string>> g_calls;
// Records each call and asks to stop only on total-status reports, so the translators' return
// values show whether the host's answer is passed back.
int Recording(int code, const char* text, int, void*, OverwriteQueryInfo*, int, int, std::string*,
              std::string*, int*) {
  g_calls.emplace_back(code, text ? text : "");
  return code == EHC_TOTAL_STATUS ? 1 : 0;
}

constexpr StringTableEntry kTexts[] = {{103, "caption 103"}, {104, "caption 104"}, {108, "caption 108"}};
constexpr CStringTable kTable(kTexts);

TEST(ZipCallbackTranslators, StatusGoesToTheHostInTheSlot) {
  g_calls.clear();
  ZipAdapterShared().callback = nullptr;
  EXPECT_EQ(OnZipMinorStatus("a", 10, nullptr), 0);  // no host: the kit goes on
  ZipAdapterShared().callback = &Recording;
  EXPECT_EQ(OnZipMinorStatus("a", 10, nullptr), 0);
  EXPECT_EQ(OnZipMajorStatus("b", 20, nullptr), 1);  // the host's stop reaches the kit
  // The most recent status name and percent are kept in the shared state.
  EXPECT_EQ(ZipAdapterShared().lastStatusName, "b");
  EXPECT_EQ(ZipAdapterShared().lastStatusPercent, 20);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0], std::make_pair(int{EHC_ITEM_STATUS}, std::string("a")));
  EXPECT_EQ(g_calls[1], std::make_pair(int{EHC_TOTAL_STATUS}, std::string("b")));
  ZipAdapterShared().callback = nullptr;
}

TEST(ZipCallbackTranslators, MessageKindsAnswerByTable) {
  RegisterProgramStringTable(&kTable);
  int boxes = 0;
  // Counts the boxes shown and answers 6 to each.
  SetMessageBoxHandler([&](wxWindow*, const std::string&, const std::string&, unsigned) {
    return ++boxes, 6;
  });
  struct Case {
    int kind;
    int answer;
    const char* caption;
  } cases[] = {{0, -1, "caption 104"}, {1, -1, "caption 104"}, {2, -1, "caption 103"},
               {7, -1, "caption 103"}, {8, 5, ""},             {10, -1, "caption 103"},
               {11, -1, "caption 103"}, {13, -1, ""},          {14, -1, "caption 104"}};
  for (const auto& c : cases) {
    std::string caption;
    EXPECT_EQ(OnZipMessageBox(c.kind, 0, "text", &caption, nullptr), c.answer) << c.kind;
    EXPECT_EQ(caption, c.caption) << c.kind;
  }
  std::string caption;
  EXPECT_EQ(OnZipMessageBox(9, 0, "text", &caption, nullptr), 6);
  EXPECT_EQ(caption, "caption 108");
  EXPECT_EQ(OnZipMessageBox(12, 0, "text", &caption, nullptr), 6);
  EXPECT_EQ(caption, "caption 104");
  // Only kinds 9 and 12 showed a box, and each returned the handler's answer.
  EXPECT_EQ(boxes, 2);
  SetMessageBoxHandler(nullptr);
  RegisterProgramStringTable(nullptr);
}

}  // namespace
