// A test that waits on dialogs nobody answers fails with what was shown
// instead of hanging: the watchdog ends the toolkit's message box, then the
// modal dialog under it.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "ModalWatchdog.h"

TEST(ModalWatchdogTest, EndsAMessageBoxAndTheDialogUnderItWithAFailureThatSaysSo) {
  ::testing::TestPartResultArray failures;
  int result = 0;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // Long enough for a loaded machine to show the box before the watchdog ends it.
    ModalWatchdog watchdog(std::chrono::seconds(5), [] { return std::string("the page after the dialog"); });
    wxDialog dialog(nullptr, wxID_ANY, "Unanswered");
    wxTheApp->CallAfter([&dialog] { wxMessageBox("Nobody reads this", "Box", wxYES_NO, &dialog); });
    result = dialog.ShowModal();
  }
  EXPECT_EQ(result, wxID_CANCEL);
  ASSERT_EQ(failures.size(), 1);
  const std::string said = failures.GetTestPartResult(0).message();
  EXPECT_THAT(said, ::testing::HasSubstr("waiting for the page after the dialog"));
  EXPECT_THAT(said, ::testing::HasSubstr("\"Unanswered\"*"));
  EXPECT_THAT(said, ::testing::HasSubstr("message box \"Nobody reads this\""));
}
