// What the two history combo boxes share: a list that fills from the user's
// hive as soon as it has a name (GTK greys the drop-down button of an empty
// list, so waiting for a drop-down would never fill it) and again at each
// drop-down, takes confirmed texts on top, and is saved (merged with what is
// stored) when the control goes. `Combo` is the wx combo class;
// the derived class says how an item is inserted.
#pragma once

#include <algorithm>
#include <string>
#include <vector>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "HistoryStore.h"
#include "WxText.h"

template <typename Combo>
class CHistoryComboBase : public Combo {
 public:
  CHistoryComboBase(std::string_view parentKey, std::string_view valuePrefix, int limit)
      : store_(parentKey, valuePrefix, limit) {}
  // Saving here, while the control still is whole.
  ~CHistoryComboBase() override { SaveHistory(); }

  // A text put in the box is listed at once: GTK sizes the list before the
  // drop-down event comes, so a text listed only then dropped an empty strip.
  void SetValue(const wxString& value) override {
    Combo::SetValue(value);
    ListShownText(value);
  }
  // The same for a text put in without a change event.
  void ChangeValue(const wxString& value) override {
    Combo::ChangeValue(value);
    ListShownText(value);
  }

  void SetHistoryName(std::string_view listName) {
    store_.SetListName(listName);
    LoadHistory();
  }
  const CHistoryStore& Store() const { return store_; }

  // Index of the first non-empty item equal to `text` (exactly), or -1.
  int FindItem(const std::string& text) const {
    if (text.empty()) return -1;
    for (unsigned i = 0; i < this->GetCount(); ++i)
      if (FromWx(this->GetString(i)) == text) return static_cast<int>(i);
    return -1;
  }

  // Appends the stored texts not yet listed, then puts the edit text on top when
  // it is not listed. 0 when there is no stored list to read.
  int LoadHistory() {
    std::vector<std::string> stored;
    const bool loaded = store_.Load(&stored);
    const std::string edit = FromWx(this->GetValue());
    if (!loaded && !extendedLoad_) {
      // Before anything is stored the list still shows the text in the box:
      // GTK drops an empty list as a blank strip.
      if (this->GetCount() == 0 && CHistoryStore::IsStorable(edit)) InsertText(0, edit);
      return 0;
    }
    for (const std::string& text : stored)
      if (FindItem(text) < 0) InsertText(this->GetCount(), text);
    if (CHistoryStore::IsStorable(edit) && FindItem(edit) < 0) {
      InsertText(0, edit);
      this->SetValue(ToWx(edit));
    }
    return loaded || extendedLoad_ ? 1 : 0;
  }

  void LoadAndSelect(const std::string& text) {
    LoadHistory();
    if (const int index = FindItem(text); index >= 0)
      this->SetSelection(index);
    else
      this->SetValue(ToWx(text));
  }

  // Makes `text` the current text and puts it on top unless the list already
  // has it; `save` writes the list at once. 0 for an empty or too long text or
  // before the list has a name.
  int AddToHistory(const std::string& text, bool save) {
    if (!CHistoryStore::IsStorable(text) || !store_.HasListName()) return 0;
    if (FindItem(text) < 0) InsertText(0, text);
    this->SetValue(ToWx(text));
    if (save) SaveHistory();
    return 1;
  }

  int SaveHistory() {
    std::vector<std::string> items;
    for (unsigned i = 0; i < this->GetCount(); ++i) items.push_back(FromWx(this->GetString(i)));
    return store_.Save(items, FromWx(this->GetValue())) ? 1 : 0;
  }

  // The width the dropped list needs for its widest item.
  int AdjustDroppedWidth() {
    wxClientDC dc(this);
    dc.SetFont(this->GetFont());
    const int extra = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + ExtraItemWidth();
    int width = 0;
    for (unsigned i = 0; i < this->GetCount(); ++i)
      width = std::max(width, dc.GetTextExtent(this->GetString(i)).GetWidth() + extra);
    width += dc.GetTextExtent("0").GetWidth();
    // GTK sizes its popup to the items itself; the list never drops narrower than the control.
    return std::max(width, this->GetSize().GetWidth());
  }

 protected:
  // The widest remembered path would set the box's width, and with it its
  // window's: a long one made a dialog start wider than it was left. The box
  // stretches with its window; its list drops as wide as its items.
  wxSize DoGetBestSize() const override {
    constexpr int kWidestTextChars = 20;
    wxSize best = Combo::DoGetBestSize();
    const int widestText = this->GetTextExtent(wxString('x', kWidestTextChars)).GetWidth();
    best.SetWidth(std::min(best.GetWidth(), this->GetSizeFromTextSize(widestText).GetWidth()));
    return best;
  }
  virtual void InsertText(unsigned position, const std::string& text) = 0;
  virtual int ExtraItemWidth() const { return 0; }
  void ListShownText(const wxString& value) {
    const std::string text = FromWx(value);
    if (store_.HasListName() && CHistoryStore::IsStorable(text) && FindItem(text) < 0) InsertText(0, text);
  }
  // The extended box still lists its edit text when nothing is stored.
  void SetExtendedLoad() { extendedLoad_ = true; }
  void OnDropDown(wxCommandEvent& event) {
    AdjustDroppedWidth();
    LoadHistory();
    event.Skip();
  }

 private:
  CHistoryStore store_;
  bool extendedLoad_ = false;
};
