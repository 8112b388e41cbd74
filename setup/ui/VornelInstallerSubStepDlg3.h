// The removal page, in both wizards: removes every installation the detection
// found, once, on a timer after it is first shown, lighting each step's label
// as the step begins. The end says what went: the installed files (and the
// settings when asked), or, for a copy the setup never installed, its settings
// only. A removal that left anything behind says so in its title and lists
// what stayed.
#pragma once

#include <string>
#include <vector>

#include "UninstallOperations.h"
#include "VornelInstallerGenericPropertyPage.h"

class wxGauge;
class wxListBox;
class wxStaticText;

class CVornelInstallerSubStepDlg3 : public CVornelInstallerGenericPropertyPage,
                                    private CRemovalReceiver {
 public:
  enum ControlId { kProgressId = 1028, kPercentId = 1104, kDetailsId = 1105, kSummaryId = 1106 };
  static constexpr int kTemplateId = 127;
  enum TimerId { kRemoveTimer = 4099 };
  static constexpr int kStepCount = 8;

  CVornelInstallerSubStepDlg3(CMyNewInstallerPropertySheet* sheet, CSetupApp& app, bool uninstallMode);

  wxWizardPage* GetPrev() const override { return nullptr; }
  wxWizardPage* GetNext() const override;

  // The step's label control id (1 to 8).
  static int StepLabelId(int step);
  bool Removed() const { return removed_; }
  int Result() const { return result_; }

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnTimer(int id) override;
  bool OnQueryCancel() override;

 private:
  // What the removal reports.
  void Step(int step, const std::string& text) override;
  void Detail(int step, const std::string& text) override;
  bool RemoveWhileRunning(const std::vector<std::string>& names) override;
  void Pump() override;
  void BeginProduct(const std::string& productKey) override;
  void EndProduct(const std::string& productKey, int result) override;
  void Wait(std::chrono::milliseconds time) override;

  void SetTitle(const std::string& text);

  bool uninstallMode_;
  wxStaticText* title_;
  wxGauge* progress_;
  wxStaticText* percent_;
  wxListBox* details_;
  wxStaticText* summary_;
  std::vector<std::string> productDetails_;
  bool hadManifest_ = false;  // of the product being removed
  bool running_ = false;
  bool removed_ = false;
  int result_ = 1;
};
