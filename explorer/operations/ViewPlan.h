// Viewing an entry: it is extracted alone into a private folder (0700) as a
// file only its owner can read (0600), and opened with the chosen viewer or the
// desktop's program. A program, a script or a launcher from an archive is never
// run by viewing it: after a question it opens as text.
#pragma once

#include <functional>
#include <string>

#include "ArchiveOperationDispatcher.h"
#include "EntrySpecification.h"
#include "OperationHost.h"

enum class ViewedFileKind { Document, Executable, Script, DesktopEntry };

// By content and name, never by trust in the archive's permission bits alone.
ViewedFileKind ClassifyViewedFile(const std::string& path);

// The options the view-program prompt leaves (PromptOnViewCommand and friends).
struct ViewSettings {
  int openViewFileMode = 257;  // 257 associated program, 256 other viewer
  std::string viewerProgram;
};

// The file the view opens: the first selected file entry's name inside `folder`.
// Empty when the selection names no file.
std::string ViewedFilePath(const std::string& folder, const EntrySpecification& spec);

// Runs the view: extraction into `privateFolder` without folder names, the prompt
// (`prompt` returns false when cancelled and may change the settings), then the
// opening. Returns the extraction result; `opened` receives the file the
// viewer was given (empty when none).
int RunView(OperationHost& host, ArchiveOperationDispatcher* dispatcher, int type,
            const std::string& archivePath, const EntrySpecification& spec,
            const std::string& privateFolder, const std::string& password,
            ViewSettings settings, const std::function<bool(const std::string& file,
                                                             ViewSettings& settings)>& prompt,
            std::string* opened = nullptr);

enum class ViewOpenResult { Opened, Declined, Failed };
// Opens an extracted file by the settings; `opened` receives the file given to
// the viewer (a text copy of a program).
ViewOpenResult OpenViewedFile(OperationHost& host, const std::string& file, const ViewSettings& settings,
                              std::string* opened = nullptr);
