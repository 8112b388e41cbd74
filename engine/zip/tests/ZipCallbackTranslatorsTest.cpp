/*
 * Checks that kit status calls reach the host callback held in ZipCallState, minor status as item
 * status and major status as total status, that the last major name and percent are kept in the
 * state, and that the host's answer is returned to the kit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZipCallbackTranslators.h"

namespace {

std::vector<std::pair<int, std::string>> g_calls;
int Recording(int code, const char* text, int, void*, OverwriteQueryInfo*, int, int, std::string*,
              std::string*, int*) {
  g_calls.emplace_back(code, text ? text : "");
  // Stops only on total status, so a 1 can come back only through the major path.
  return code == EHC_TOTAL_STATUS ? 1 : 0;
}

TEST(ZipCallbackTranslators, StatusGoesToTheCommandsHost) {
  g_calls.clear();
  ZipCallState state;
  EXPECT_EQ(OnZipMinorStatus("a", 10, &state), 0);  // no host: the kit goes on
  state.callback = &Recording;
  EXPECT_EQ(OnZipMinorStatus("a", 10, &state), 0);
  EXPECT_EQ(OnZipMajorStatus("b", 20, &state), 1);  // the host's stop reaches the kit
  EXPECT_EQ(state.lastStatusName, "b");
  EXPECT_EQ(state.lastStatusPercent, 20);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0], std::make_pair(int{EHC_ITEM_STATUS}, std::string("a")));
  EXPECT_EQ(g_calls[1], std::make_pair(int{EHC_TOTAL_STATUS}, std::string("b")));
}

}  // namespace
