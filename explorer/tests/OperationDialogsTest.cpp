/*
 * Drives the extract-to and add-encryption dialogs the way a user would: controls are changed and
 * their events fired through the Click helper below. The tests then check that the committed
 * choices reach a recording ZIP's extract or add call through an ArchiveOperationDispatcher. For
 * extraction, they also check that the choices are written back to the program settings. Each test
 * builds its dialog with no parent over a fresh CProgramSettings, and the recording ZIP and host
 * capture every call the dispatcher makes, so no real archive is touched.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "../operations/tests/OperationsTestSupport.h"
#include "AddPlan.h"
#include "ExtractPlan.h"
#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "MyHistoryComboBoxExtended.h"
#include "OperationOptions.h"
#include "ProgramSettings.h"
#include "ShellFolderTreeCtrl.h"
#include "UnZipToPropertyPg.h"
#include "WxText.h"
#include "ZIPandAESForAddEncryptionDlg.h"

namespace {

// Clicks a radio button or check box the way the user does: its state, then its event.
void Click(wxWindow* parent, int id) {
  // FindWindow searches the dialog's descendants by id; a missing control ends only this helper,
  // with the id in the failure message.
  wxWindow* window = parent->FindWindow(id);
  ASSERT_NE(window, nullptr) << id;
  auto* radio = dynamic_cast<wxRadioButton*>(window);
  auto* check = dynamic_cast<wxCheckBox*>(window);
  // A radio button is only ever switched on, as a click cannot clear one; a check box flips from
  // whatever it was.
  if (radio != nullptr) radio->SetValue(true);
  if (check != nullptr) check->SetValue(!check->GetValue());
  // Any control that is not a radio button gets a check box event.
  wxCommandEvent event(radio != nullptr ? wxEVT_RADIOBUTTON : wxEVT_CHECKBOX, id);
  // The event's integer carries the new check state, and zero for a radio button, so handlers that
  // read the event rather than the control see the same state.
  event.SetInt(check != nullptr && check->GetValue());
  event.SetEventObject(window);
  // Processing through the control's own handler chain runs the dialog's bound handlers as a real
  // click would.
  window->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST(ExtractToDialog, ChoicesReachTheExtractCall) {
  CTempFileList temps;
  const std::string remembered = folder_tree::CreateTempFolder(temps);
  const std::string typed = remembered + "typed here";
  folder_tree::CreateFolderTree(typed);
  CProgramSettings settings;
  settings.SetExtractFilesMode(EXTRACT_SELECTED);
  settings.SetExtractOverwriteMode(7);  // damaged
  settings.SetExtractRecreateFolders(1);
  settings.SetExtractOpenFolder(1);
  {
    // The remembered folder is what the tree selects first; the typed path at 177 must win over
    // it.
    CUnZipToPropertyPg dialog(nullptr, &settings, remembered, 2);
    EXPECT_EQ(dialog.tree()->GetSelectedPath(), remembered);
    // The stored overwrite mode is out of range, so the dialog starts on asking.
    EXPECT_EQ(dialog.GetOverwriteMode(), OVERWRITE_ASK);
    Click(&dialog, CUnZipToPropertyPg::kFilterRadio);
    static_cast<wxTextCtrl*>(dialog.FindWindow(CUnZipToPropertyPg::kFilterEdit))->ChangeValue("*.txt");
    Click(&dialog, CUnZipToPropertyPg::kSkipRadio);
    // Recreate folders starts ticked from the settings, so this click clears it; useFolderNames at
    // 191 is false for that reason.
    Click(&dialog, CUnZipToPropertyPg::kRecreateCheck);
    // Open folder also starts ticked and is cleared here, so host.opened stays empty at 192.
    Click(&dialog, CUnZipToPropertyPg::kOpenFolderCheck);
    dialog.pathCombo()->SetValue(ToWx(typed));  // typed, never synchronised by hand
    // Commit reads the combo's text itself; nothing else copies the typed path into the tree.
    ASSERT_TRUE(dialog.CommitChoices());

    RecordingZip zip;
    ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
    RecordingHost host;
    std::string password;
    const ExtractRequest args =
        BuildExtractArgs(ARCHIVE_ZIP, "/a.zip", {}, ChoicesFromDialog(dialog.model()), password);
    Reported(host, RunExtraction(host, dispatcher, args, {}, dialog.GetOpenFolderAfter(), password));
    ASSERT_EQ(zip.extracts.size(), 1u);
    // The destination comes back with a trailing slash added to the typed folder.
    EXPECT_EQ(zip.extracts[0].destination, typed + "/");
    EXPECT_EQ(zip.extracts[0].filterList, "*.txt");
    EXPECT_EQ(zip.extracts[0].overwriteMode, OVERWRITE_SKIP);
    EXPECT_FALSE(zip.extracts[0].useFolderNames);
    EXPECT_TRUE(host.opened.empty());
  }
  // The settings are checked only after the dialog's scope has ended, and they hold the mode,
  // filter, overwrite mode and recreate flag the user chose.
  EXPECT_EQ(settings.GetExtractFilesMode(), EXTRACT_FILTERED);
  EXPECT_EQ(settings.GetExtractFilesFilter(), "*.txt");
  EXPECT_EQ(settings.GetExtractOverwriteMode(), OVERWRITE_SKIP);
  EXPECT_EQ(settings.GetExtractRecreateFolders(), 0);
}

TEST(ExtractToDialog, RefusesAnEmptyFilterAndAFolderTheUserWouldNotCreate) {
  CTempFileList temps;
  const std::string folder = folder_tree::CreateTempFolder(temps);
  CProgramSettings settings;
  settings.SetExtractFilesMode(EXTRACT_SELECTED);
  // With a selection count of 0, the selected-files radio is disabled and the stored selected mode
  // falls back to extracting all.
  CUnZipToPropertyPg dialog(nullptr, &settings, folder, 0);
  EXPECT_FALSE(dialog.FindWindow(CUnZipToPropertyPg::kSelectedRadio)->IsEnabled());
  EXPECT_EQ(dialog.GetExtractMode(), EXTRACT_ALL);
  EXPECT_EQ(dialog.GetFileFilter(), "*.*");
  Click(&dialog, CUnZipToPropertyPg::kFilterRadio);
  // With the filter radio chosen here, commit refuses.
  EXPECT_FALSE(dialog.CommitChoices());
  Click(&dialog, CUnZipToPropertyPg::kAllRadio);
  dialog.tree()->SetCreateConfirm([](const std::string&) { return false; });
  dialog.pathCombo()->SetValue(ToWx(folder + "not/there"));
  EXPECT_FALSE(dialog.CommitChoices());
  EXPECT_FALSE(file_facts::FolderExists(folder + "not"));
}

TEST(EncryptionDialog, MethodAndPasswordReachTheAdd) {
  CProgramSettings settings;
  settings.SetEncryptionUsed(0);
  settings.SetMaskPassword(1);
  settings.SetSessionPassword("opened-with");
  CZIPandAESForAddEncryptionDlg dialog(nullptr, &settings);
  // A stored encryption of 0 shows as method 1, with the AES bit-length choice disabled until the
  // AES radio is picked.
  EXPECT_EQ(dialog.GetEncryptionMethod(), 1);
  EXPECT_FALSE(dialog.FindWindow(CZIPandAESForAddEncryptionDlg::kAesChoice)->IsEnabled());
  EXPECT_EQ(FromWx(static_cast<wxTextCtrl*>(dialog.FindWindow(CZIPandAESForAddEncryptionDlg::kPasswordEdit))
                       ->GetValue()),
            "")
      << "the opening password is not offered for encrypting";
  auto* bits = static_cast<wxChoice*>(dialog.FindWindow(CZIPandAESForAddEncryptionDlg::kAesChoice));
  Click(&dialog, CZIPandAESForAddEncryptionDlg::kAesRadio);
  // SetSelection fires no event by itself, so the choice event is sent by hand for the dialog to
  // read the new bit length.
  bits->SetSelection(2);
  wxCommandEvent pick(wxEVT_CHOICE, CZIPandAESForAddEncryptionDlg::kAesChoice);
  pick.SetEventObject(bits);
  bits->GetEventHandler()->ProcessEvent(pick);
  // A confirmation differing in one letter keeps OK disabled; only matching entries enable it.
  dialog.SetPasswordText("s3cret", "s3creT");
  EXPECT_FALSE(dialog.IsOkEnabled());
  dialog.SetPasswordText("s3cret", "s3cret");
  EXPECT_TRUE(dialog.IsOkEnabled());

  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  const AddEncryption encryption{dialog.GetEncryptionKind(), dialog.GetPassword()};
  // The callback answers false for every path.
  const AddSelection files = BuildAddSelection("/data", {"/data/a.txt"}, [](const std::string&) { return false; });
  ASSERT_EQ(Reported(host, RunAdd(host, &dispatcher, BuildAddPlan(ARCHIVE_ZIP, "/x.zip", files, AddOptions{}, &encryption))).result, 0);
  ASSERT_EQ(zip.adds.size(), 1u);
  // The AES radio with choice index 2 reaches the add as ENC_AES256, with the typed password.
  EXPECT_EQ(zip.adds[0].encryption, ENC_AES256);
  EXPECT_EQ(zip.adds[0].password, "s3cret");
}

TEST(EncryptionDialog, StoredKindsAndUnmasking) {
  CProgramSettings settings;
  settings.SetEncryptionUsed(4);
  settings.SetMaskPassword(1);
  CZIPandAESForAddEncryptionDlg dialog(nullptr, &settings);
  // A stored 4 is shown as method 4, and the bit-length choice is placed on index 2 to match.
  EXPECT_EQ(dialog.GetEncryptionMethod(), 4);
  EXPECT_EQ(static_cast<wxChoice*>(dialog.FindWindow(CZIPandAESForAddEncryptionDlg::kAesChoice))->GetSelection(), 2);
  // While masked, an empty confirmation keeps OK off; unmasking drops the need for it, so the
  // single entry is enough.
  dialog.SetPasswordText("abc", "");
  EXPECT_FALSE(dialog.IsOkEnabled());
  dialog.SetMasked(false);
  EXPECT_TRUE(dialog.IsOkEnabled());
  EXPECT_EQ(dialog.GetPassword(), "abc");
  // The third argument true opens the dialog for asking a password: the ZIP radio is disabled and
  // one entry enables OK.
  CZIPandAESForAddEncryptionDlg ask(nullptr, &settings, true);
  EXPECT_FALSE(ask.FindWindow(CZIPandAESForAddEncryptionDlg::kZipRadio)->IsEnabled());
  ask.SetPasswordText("pw", "");
  EXPECT_TRUE(ask.IsOkEnabled()) << "asking for an archive's password needs it once";
}
