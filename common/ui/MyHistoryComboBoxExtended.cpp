/*
 * A bitmap combo box that keeps its history under a key shared by every such box, and shows each
 * inserted path beside a folder, file or unknown icon. The icon is chosen by asking the file
 * system when the item is inserted, not when the list is shown. SetParentKey changes the key only
 * for boxes built after the call, because each constructor reads ParentKey once and hands it to
 * CHistoryComboBase.
 */
#include "MyHistoryComboBoxExtended.h"

#include <sys/stat.h>

#include <wx/artprov.h>

#include "SuiteKeys.h"

namespace {
// A function-local static, so the default key is built on first use and every box sees the same
// string that SetParentKey overwrites.
std::string& ExtendedParentKeyOfProgram() {
  static std::string key = suite_keys::Path(suite_keys::kCommon, "ComboBxsEx\\");
  return key;
}
}  // namespace

void CMyHistoryComboBoxExtended::SetParentKey(std::string_view parentKey) {
  ExtendedParentKeyOfProgram() = parentKey;
}
const std::string& CMyHistoryComboBoxExtended::ParentKey() { return ExtendedParentKeyOfProgram(); }

CMyHistoryComboBoxExtended::CMyHistoryComboBoxExtended(wxWindow* parent, wxWindowID id,
                                                       const wxString& value, const wxPoint& pos,
                                                       const wxSize& size)
    : CHistoryComboBase(ParentKey(), "Item", kLimit) {
  Create(parent, id, value, pos, size, 0, nullptr, wxCB_DROPDOWN);
  SetExtendedLoad();
  Bind(wxEVT_COMBOBOX_DROPDOWN, &CMyHistoryComboBoxExtended::OnDropDown, this);
}

int CMyHistoryComboBoxExtended::GetPathIconIndex(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a folder gets the folder icon. An empty path or one that
  // cannot be read gives kIconUnknown (0), which picks wxART_MISSING_IMAGE below.
  if (path.empty() || stat(path.c_str(), &info) != 0) return kIconUnknown;
  return S_ISDIR(info.st_mode) ? kIconFolder : kIconFile;
}

void CMyHistoryComboBoxExtended::InsertText(unsigned position, const std::string& text) {
  // The order must match IconIndex: 0 unknown, 1 folder, 2 file.
  static const wxArtID kArt[] = {wxART_MISSING_IMAGE, wxART_FOLDER, wxART_NORMAL_FILE};
  const wxBitmap icon = wxArtProvider::GetBitmap(kArt[GetPathIconIndex(text)], wxART_MENU, wxSize(16, 16));
  Insert(ToWx(text), icon, position);
}

int CMyHistoryComboBoxExtended::ExtraItemWidth() const { return 16; }
