#pragma once
// Private to platform/gui: the Items of the list and combo box controls.
// While the control has its window they are the window's items, reached
// through its messages; before, a string list the window takes over when
// it is made.

#include <functional>

#include "platform/core/Classes.h"
#include "platform/gui/Windows.h"

// The messages of one kind of box for its items.
struct ItemMessages {
  UINT add, insert, remove, reset, count, getText, getTextLen, getData, setData;
};
extern const ItemMessages kListBoxItems;
extern const ItemMessages kComboBoxItems;

// Sets a property the control's window is made with; a change makes the
// window again. Answers whether it changed.
template <class Control, class T>
bool SetWindowProperty(Control& control, T& field, const T& value) {
  if (field == value) return false;
  field = value;
  control.RecreateWnd();
  return true;
}

// A new identifier for a list or combo box, by which its parent finds it
// when it measures items.
std::intptr_t NextItemControlId();

class TItemWindowStrings : public TStrings {
public:
  // What the strings need of their control.
  struct Owner {
    std::function<HWND()> window;  // null while there is none
    std::function<TStringList*()> saved;
    std::function<bool()> sorted;
    std::function<int()> itemIndex;
    std::function<void(int)> setItemIndex;
  };
  TItemWindowStrings(const ItemMessages& messages, Owner owner) : m_(messages), o_(std::move(owner)) {}

  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  int AddObject(const AnsiString& S, TObject* AObject) override;
  int Add(const AnsiString& S) override { return AddObject(S, nullptr); }
  // Copies the window's items (with their objects) into the saved list,
  // before the window goes.
  void SaveItems();
  // Gives a new window the saved items, which are then dropped; answers
  // where the item at SelectedIndex went (sorting moves it), or -1.
  int RestoreItems(int SelectedIndex);

protected:
  AnsiString Get(int Index) const override;
  int GetCount() const override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  // Keeps the object and, where the item was selected, the selection.
  void Put(int Index, const AnsiString& S) override;

private:
  const ItemMessages& m_;
  Owner o_;
};
