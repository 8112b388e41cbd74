#include "WizardCommandLine.h"

#include <strings.h>

#include <cstring>

#include "TaskCalendar.h"

namespace {

struct SwitchWord {
  const char* word;
  int mode;
};
constexpr SwitchWord kSwitches[] = {
    {"new", WIZARD_MODE_CREATE},
    {"update", WIZARD_MODE_ADD},
    {"extract", WIZARD_MODE_EXTRACT},
    {"scheduled", WIZARD_MODE_SCHEDULED},
};

// The mode a parameter switches to, or NONE when it is a path.
int SwitchMode(const std::string& parameter) {
  std::string word = parameter;
  if (!word.empty() && (word[0] == '-' || word[0] == '/')) word.erase(0, 1);
  for (const SwitchWord& s : kSwitches)
    if (strcasecmp(word.c_str(), s.word) == 0) return s.mode;
  return WIZARD_MODE_NONE;
}

}  // namespace

void CWizardCommandLineInfo::ParseParam(const std::string& parameter) {
  // "/catchup-daily": the crontab's run at boot and hourly for a daily job.
  if (record_->mode == WIZARD_MODE_SCHEDULED && parameter.rfind(kCatchUpSwitch, 0) == 0) {
    record_->catchUpFrequency = scheduler::FrequencyOfWord(parameter.substr(std::strlen(kCatchUpSwitch)));
    return;
  }
  const int mode = SwitchMode(parameter);
  if (mode != WIZARD_MODE_NONE) {
    record_->mode = mode;
    return;
  }
  // Any other parameter is a path, kept whole.
  if (record_->mode == WIZARD_MODE_SCHEDULED)
    record_->commandLineTaskFile = parameter;
  else
    record_->commandLineArchive = parameter;
}

void CWizardCommandLineInfo::ParseAll(const std::vector<std::string>& parameters) {
  for (const std::string& parameter : parameters) ParseParam(parameter);
}
