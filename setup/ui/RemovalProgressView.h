// What the removal page shows while the removal runs, as the removal reports
// it: each step's label lit as the step begins, the bar, and at the end the
// title, a summary and what stayed. Its controls are the page's children; it
// knows nothing of the page or the wizard.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "UninstallOperations.h"

class wxGauge;
class wxListBox;
class wxSizer;
class wxStaticText;
class wxWindow;

class CRemovalProgressView : public CRemovalReceiver {
 public:
  enum ControlId { kProgressId = 1028, kPercentId = 1104, kDetailsId = 1105, kSummaryId = 1106 };
  static constexpr int kStepCount = 8;
  // The step's label control id (1 to 8).
  static int StepLabelId(int step);

  // Makes the controls on `page`, laid out in the sizer it returns by
  // `sizer()`; `title` is the page's own. A question goes to `questionOwner`.
  CRemovalProgressView(wxWindow* page, wxStaticText* title, wxWindow* questionOwner);

  wxSizer* sizer() const { return column_; }
  // The bar back at the start.
  void Reset();
  // Whether the removal takes the user's settings too: the end says so.
  void SetSettingsRemoved(bool removed) { settingsRemoved_ = removed; }

  void BeginProduct(const std::string& productKey) override;
  void EndProduct(const std::string& productKey, int result) override;
  void Step(int step, const std::string& text) override;
  void Detail(int step, const std::string& text) override;
  bool RemoveWhileRunning(const std::vector<std::string>& names) override;
  void Pump() override;
  void Wait(std::chrono::milliseconds time) override;

 private:
  void SetTitle(const std::string& text);

  wxWindow* page_;
  wxStaticText* title_;
  wxWindow* questionOwner_;
  wxSizer* column_;
  wxGauge* progress_;
  wxStaticText* percent_;
  wxListBox* details_;
  wxStaticText* summary_;
  std::vector<std::string> productDetails_;
  bool hadManifest_ = false;  // of the product being removed
  bool settingsRemoved_ = false;
};
