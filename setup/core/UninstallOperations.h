// Removing an installed version: exactly what its installation manifest lists,
// in eight reported steps, plus the setup's own hive records. Nothing is taken
// from a folder named in the hive (the explorer rewrites that at every start),
// so a version without a manifest loses only its hive records. The user's
// settings stay unless asked for; what should have gone and stayed makes the
// routine fail, and the manifest then keeps what stayed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ProductDetection.h"
#include "RunningPrograms.h"

struct UninstallOptions {
  // Also the settings, favourites, saved searches and histories; never during
  // an installation.
  bool removeSettings = false;
};

// What the removal page is told.
class CUninstallReceiver {
 public:
  virtual ~CUninstallReceiver() = default;
  // A step (1 to 8) begins.
  virtual void Step(int step, const std::string& text) = 0;
  // Something of the step that did not go as it should: what stayed, or a
  // program that is still running.
  virtual void Detail(int step, const std::string& text) = 0;
  // Lets the page repaint while the routine runs.
  virtual void Pump() {}
  // Programs of the installation still run after being asked to end: whether
  // to remove their files all the same. Without a user to ask, no.
  virtual bool RemoveWhileRunning(const std::vector<std::string>& /*names*/) { return false; }
};

// 0 when everything the record's installation wrote is gone, else 1.
int RunUninstall(CUninstallReceiver* page, const ProductRecord& record,
                 const UninstallOptions& options, CRunningPrograms& closer);

// The removal page as the driver sees it.
class CRemovalReceiver : public CUninstallReceiver {
 public:
  // Title and step labels for the product about to go.
  virtual void BeginProduct(const std::string& productKey) = 0;
  virtual void EndProduct(const std::string& productKey, int result) = 0;
  virtual void Wait(std::chrono::milliseconds time) = 0;
};

// Runs the routine for every found record, in table order. The result of the
// last routine that ran: 0 when it succeeded, else 1 (also when none was found).
int RemoveFoundProducts(CRemovalReceiver& page, const std::vector<ProductRecord>& records,
                        const UninstallOptions& options, CRunningPrograms& closer);

// The keys of the maker's product family, below the maker's key.
const std::vector<std::string>& KeyPrefixTable();
