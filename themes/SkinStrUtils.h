#pragma once
// The list of wide (UTF-16) strings with an object per entry that the
// themed lists and combo items keep their lines in; it converts to and from
// the 1251 string lists and stores itself as the property "Strings".

#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Filer.h"

class TStringListW : public TPersistent {
public:
  TStringListW() = default;
  ~TStringListW() override = default;
  TStringListW(const TStringListW&) = delete;
  TStringListW& operator=(const TStringListW&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool V) { caseSensitive_ = V; }
  int UpdateCount() const { return updateCount_; }

  int Add(const WideString& S) { return AddObject(S, nullptr); }
  int AddObject(const WideString& S, TObject* AObject);
  // Index 0..Count, else EStringListError naming the index.
  void Insert(int Index, const WideString& S, TObject* AObject = nullptr);
  // Index 0..Count-1, else EStringListError naming the index.
  WideString Get(int Index) const;
  WideString Strings(int Index) const { return Get(Index); }
  WideString operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const;
  int IndexOf(const WideString& S) const;
  void Clear();
  void BeginUpdate();
  void EndUpdate();

  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;
  // Ordinal when CaseSensitive, else without regard to case in the user's
  // locale.
  virtual int CompareStrings(const WideString& A, const WideString& B) const;

  TNotifyEvent OnChange;

protected:
  void AssignTo(TPersistent* Dest) override;
  virtual void AddFromAnsi(TStrings* Source);
  virtual void AddFromWide(TStringListW* Source);
  void Changed();

private:
  struct Item {
    WideString string;
    TObject* object = nullptr;
  };
  [[noreturn]] static void IndexError(int Index);
  bool SameAsAncestor(TPersistent* Ancestor) const;
  void ReadStrings(TReader& Reader);
  void WriteStrings(TWriter& Writer);

  int capacity_ = 0;
  bool caseSensitive_ = false;
  std::vector<Item> items_;
  int updateCount_ = 0;
};

// N copies of one character; N <= 0 gives the empty string.
WideString WideStringOfChar(char16_t Ch, int N);
