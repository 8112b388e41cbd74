/*
 * Tests window helpers and the message box mapping, with a toolkit environment registered for the
 * whole test binary. It covers exact, case-sensitive combo lookup, centring one frame over
 * another, and the translation of message box flags and answers into the toolkit's values.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "WindowOperations.h"
#include "WxTestEnvironment.h"
#include "WxMessageBox.h"

namespace {

// Registering during static initialisation makes the environment's setup run before any test in
// the binary without a test naming it.
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment("common_ui_tests"));

TEST(WindowOperations, FindsComboItemsExactly) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "combo");
  // The empty first item and the two paths that differ only in case: "" still gives -1 although
  // item 0 is empty, and "/home/A" is found at index 2, not 1.
  const wxString items[] = {"", "/home/a", "/home/A", "/home/b"};
  auto* combo = new wxComboBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 4, items);
  EXPECT_EQ(FindComboItem(combo, "/home/A"), 2);
  EXPECT_EQ(FindComboItem(combo, "/home/b"), 3);
  EXPECT_EQ(FindComboItem(combo, "/home/c"), -1);
  EXPECT_EQ(FindComboItem(combo, ""), -1);
  frame->Destroy();
  // Top-level frames are destroyed at idle time, so pending messages are pumped to finish that
  // before the next test.
  PumpMessages();
}

TEST(WindowOperations, CentresOverAnotherWindow) {
  auto* parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(100, 100), wxSize(600, 400));
  auto* child = new wxFrame(nullptr, wxID_ANY, "child", wxPoint(0, 0), wxSize(200, 100));
  parent->Show();
  PumpMessages();
  CenterWindowOnWindow(child, parent);
  PumpMessages();
  const wxRect over = parent->GetScreenRect();
  const wxRect own = child->GetScreenRect();
  // Centres are compared within 2 pixels on each axis.
  EXPECT_NEAR(own.x + own.width / 2, over.x + over.width / 2, 2);
  EXPECT_NEAR(own.y + own.height / 2, over.y + over.height / 2, 2);
  // Centring also shows the child, which was never shown explicitly.
  EXPECT_TRUE(child->IsShown());
  child->Destroy();
  parent->Destroy();
  PumpMessages();
}

TEST(WxMessageBox, TypesAndAnswersMapOntoWx) {
  EXPECT_EQ(WxMessageBoxStyle(MB_YESNO | MB_ICONWARNING), wxYES_NO | wxICON_WARNING);
  EXPECT_EQ(WxMessageBoxStyle(MB_OK | MB_ICONERROR), wxOK | wxICON_ERROR);
  EXPECT_EQ(WxMessageBoxStyle(MB_OKCANCEL | MB_ICONQUESTION), wxOK | wxCANCEL | wxICON_QUESTION);
  EXPECT_EQ(MessageBoxAnswerFromWx(wxID_YES), IDYES);
  EXPECT_EQ(MessageBoxAnswerFromWx(wxID_NO), IDNO);
  EXPECT_EQ(MessageBoxAnswerFromWx(wxID_CANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxAnswerFromWx(wxID_OK), IDOK);
}

}  // namespace
