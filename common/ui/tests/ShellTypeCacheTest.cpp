#include <gtest/gtest.h>
#include <wx/gtk/mimetype.h>
#include <wx/iconloc.h>
#include <wx/mimetype.h>

#include <memory>

#include "ShellTypeCache.h"
#include "WxText.h"

namespace {

// The icon file the toolkit's own MIME table holds for an extension.
std::string ToolkitTableIconFile(wxMimeTypesManagerImpl& table, const char* extension) {
  const std::unique_ptr<wxFileType> type(table.GetFileTypeFromExtension(extension));
  wxIconLocation location;
  if (!type || !type->GetIcon(&location) || !location.IsOk()) return {};
  return FromWx(location.GetFileName());
}

}  // namespace

// The programs read the types without the toolkit's icon for each and look an
// icon up when a type is shown: it must be the one the toolkit's table holds.
TEST(ShellTypeCache, TypeIconsAreTheToolkitTablesIcons) {
  wxGTKMimeTypesManagerImpl toolkitTable;
  for (const char* extension : {"txt", "zip", "ZIP", "png", "html", "pdf", "tar", "gz", "exe",
                                "no-such-extension"}) {
    EXPECT_EQ(TypeIconFile(std::string(".") + extension),
              ToolkitTableIconFile(toolkitTable, extension))
        << extension;
  }
  EXPECT_EQ(TypeIconFile(""), "");
  EXPECT_EQ(TypeIconFile("."), "");
}

// Read on a thread of its own at a program's start, the table answers as one
// read at the first lookup does.
TEST(ShellTypeCache, TheTableReadAtTheStartAnswersAsOneReadAtTheFirstLookup) {
  { const EntryIconPreparation first = StartPreparingEntryIcons(); }
  const EntryIconPreparation second = StartPreparingEntryIcons();  // reads nothing again
  wxGTKMimeTypesManagerImpl toolkitTable;
  for (const char* extension : {"zip", "txt", "html", "no-such-extension"})
    EXPECT_EQ(TypeIconFile(std::string(".") + extension), ToolkitTableIconFile(toolkitTable, extension))
        << extension;
}
