// The desktop integration every program uses: starting programs and documents
// (argument vectors, never a shell), mail, XDG folders, .desktop launchers and
// MIME associations.
#pragma once

#include <string>
#include <string_view>

#include "DesktopEntry.h"
#include "FileTypeRegistration.h"
#include "MimeAssociations.h"
#include "ProgramLauncher.h"
#include "XdgFolders.h"

namespace shell {

// The address of a help topic inside a compiled help file: "file::/topic", or the
// file alone without a topic.
inline std::string HelpTopicAddress(std::string_view helpFile, std::string_view topic) {
  std::string address(helpFile);
  if (!topic.empty()) address += "::/" + std::string(topic);
  return address;
}

}  // namespace shell
