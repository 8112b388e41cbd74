#include "CommandLineNames.h"

#include "PathTexts.h"

std::string ProposedArchiveName(const std::string& path) {
  if (path.empty() || path.find(".zip") != std::string::npos) return {};
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // Taken as it stands: a name may hold quotes, so nothing is stripped.
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > nameStart) name.resize(dot);
  return name + ".zip";
}

ListedPathNames NamesForListedPaths(const std::string& lastPath) {
  std::string trimmed = lastPath;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  ListedPathNames names;
  names.baseFolder = path_text::GetFolderPart(trimmed);
  if (names.baseFolder.empty()) names.baseFolder = "/";
  std::string folder = names.baseFolder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) {
    names.archivePath = "/NewZIP.zip";
  } else {
    names.archivePath = folder + "/" + path_text::GetFileNamePart(folder, true) + ".zip";
  }
  return names;
}
