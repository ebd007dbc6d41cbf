#pragma once
// The class library's non-visual classes: persistent objects, components
// with ownership, lists, collections, string lists and streams.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

class TStream;
class TFiler;
namespace platform_detail {
class TextLines;
}

// ---------------------------------------------------------------------------
// Persistent objects

class TPersistent : public TObject {
public:
  // Copies Source into this object. The default asks Source to AssignTo this
  // object, and that raises EConvertError "Cannot assign a %s to a %s".
  virtual void Assign(TPersistent* Source);
  // Declares the properties this object stores beside its plain ones
  // (see platform/core/Filer.h).
  virtual void DefineProperties(TFiler* Filer) { (void)Filer; }

protected:
  virtual void AssignTo(TPersistent* Dest);
};

// ---------------------------------------------------------------------------
// Components: owners free what they own.

enum class TComponentStateE { csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance };
using TComponentState = Set<TComponentStateE>;
enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  int ComponentIndex() const;
  TComponent* FindComponent(const AnsiString& name) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  const AnsiString& Name() const { return name_; }
  virtual void SetName(const AnsiString& NewName);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t v) { tag_ = v; }
  TComponentState ComponentState() const { return state_; }

  // AComponent's Notification(this, opRemove) will be called when this
  // component is destroyed, and the other way round.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Marks the component as being destroyed (csDestroying) and tells owned
  // components the same.
  void Destroying();

  // Loading brackets, as form streaming uses them: Loaded clears csLoading.
  void BeginLoading();
  virtual void Loaded();

protected:
  // Called on the owner with opInsert when a component joins it, and with
  // opRemove when one leaves it or a component this one asked about goes;
  // a removal is passed on to every owned component, an insertion is not.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void SetComponentState(TComponentState s) { state_ = s; }
  void IncludeState(TComponentStateE s) { state_.Include(s); }
  void ExcludeState(TComponentStateE s) { state_.Exclude(s); }

private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  void RemoveNotification(TComponent* c);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  AnsiString name_;
  intptr_t tag_ = 0;
  TComponentState state_;
};

// ---------------------------------------------------------------------------
// Lists

// List of untyped pointers with the class library's errors:
// EListError "List index out of bounds (%d)".
class TList : public TObject {
public:
  ~TList() override;
  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int n);
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int n);
  void* Items(int index) const;
  void SetItems(int index, void* p);
  void* operator[](int index) const { return Items(index); }
  int Add(void* p);
  void Insert(int index, void* p);
  void Delete(int index);
  int Remove(void* p);
  void* Extract(void* p);
  int IndexOf(void* p) const;
  void Exchange(int a, int b);
  void Move(int cur, int dst);
  void* First() const;
  void* Last() const;
  virtual void Clear();
  void Pack();
  void Sort(const std::function<int(void*, void*)>& compare);

protected:
  virtual void Notify(void* p, bool added);
  [[noreturn]] void Error(int index) const;
  std::vector<void*> items_;
};

// A list of objects that frees them when OwnsObjects (the default).
class TObjectList : public TList {
public:
  explicit TObjectList(bool ownsObjects = true) : owns_(ownsObjects) {}
  ~TObjectList() override;
  bool OwnsObjects() const { return owns_; }
  void SetOwnsObjects(bool v) { owns_ = v; }
  TObject* Items(int index) const { return static_cast<TObject*>(TList::Items(index)); }
  TObject* operator[](int index) const { return Items(index); }
  int Add(TObject* o) { return TList::Add(o); }
  int IndexOf(TObject* o) const { return TList::IndexOf(o); }
  int Remove(TObject* o) { return TList::Remove(o); }

protected:
  void Notify(void* p, bool added) override;

private:
  bool owns_;
};

// ---------------------------------------------------------------------------
// Collections

class TCollection;

class TCollectionItem : public TPersistent {
public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;
  TCollection* Collection() const { return collection_; }
  void SetCollection(TCollection* c);
  int ID() const { return id_; }
  int Index() const;
  virtual void SetIndex(int value);
  virtual AnsiString DisplayName() const;

protected:
  // Tells the collection that this item (or, with AllItems, every item) changed.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
public:
  using ItemFactory = std::function<TCollectionItem*(TCollection*)>;
  explicit TCollection(ItemFactory factory);
  ~TCollection() override;

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int index) const;
  TCollectionItem* operator[](int index) const { return Items(index); }
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;
  void Assign(TPersistent* Source) override;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  // The owner named by the class library's GetOwner; null when none.
  TPersistent* Owner() const { return owner_; }
  void SetOwner(TPersistent* o) { owner_ = o; }

  // Called after an item (or, with null, the whole collection) changed,
  // only outside update brackets.
  std::function<void(TCollectionItem* Item)> OnUpdate;

protected:
  virtual void Update(TCollectionItem* Item);
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  ItemFactory factory_;
  std::vector<TCollectionItem*> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
  TPersistent* owner_ = nullptr;
};

// ---------------------------------------------------------------------------
// String lists

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// The binary search of the class library's sorted lists with their
// duplicate rule: compareAt(i) compares item i with the one sought. Answers
// whether an equal item is there; Index is where it is (the first of equal
// ones unless dupAccept) or where it would go.
template <typename CompareAt>
bool FindSorted(int Count, TDuplicates Duplicates, CompareAt compareAt, int& Index) {
  bool found = false;
  int l = 0, h = Count - 1;
  while (l <= h) {
    int i = (l + h) / 2;
    int c = compareAt(i);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != TDuplicates::dupAccept) l = i;
      }
    }
  }
  Index = l;
  return found;
}

class TStrings : public TPersistent {
public:
  ~TStrings() override = default;

  // Properties
  int Count() const { return GetCount(); }
  AnsiString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const AnsiString& s) { Put(index, s); }
  AnsiString operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject* o) { PutObject(index, o); }
  int Capacity() const { return GetCapacity(); }
  void SetCapacityValue(int n) { SetCapacity(n); }
  AnsiString Text() const { return GetTextStr(); }
  void SetText(const AnsiString& s) { SetTextStr(s); }

  // Lines joined with ",", quoted with '"' where they hold blanks, commas
  // or quotes; the writer splits at commas and blanks outside quotes.
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& s);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  AnsiString DelimitedText() const;
  void SetDelimitedText(const AnsiString& s);

  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
  AnsiString Names(int index) const;
  AnsiString Values(const AnsiString& name) const;
  void SetValues(const AnsiString& name, const AnsiString& value);
  AnsiString ValueFromIndex(int index) const;

  // Operations (the virtual slots a descendant may override)
  virtual int Add(const AnsiString& S);
  virtual int AddObject(const AnsiString& S, TObject* AObject);
  void Append(const AnsiString& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2);
  virtual void Insert(int Index, const AnsiString& S) = 0;
  virtual void InsertObject(int Index, const AnsiString& S, TObject* AObject);
  virtual int IndexOf(const AnsiString& S) const;
  int IndexOfName(const AnsiString& Name) const;
  int IndexOfObject(TObject* AObject) const;
  virtual void Move(int CurIndex, int NewIndex);
  bool Equals(TStrings* Strings) const;
  void Assign(TPersistent* Source) override;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  virtual void LoadFromFile(const AnsiString& FileName);
  virtual void LoadFromStream(TStream& Stream);
  // Writes the Text with CR LF after each line, the safe way (see
  // WriteFileAtomic).
  virtual void SaveToFile(const AnsiString& FileName);
  virtual void SaveToStream(TStream& Stream);

protected:
  virtual AnsiString Get(int Index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int Index) const;
  // Lines each followed by CR LF.
  virtual AnsiString GetTextStr() const;
  virtual void Put(int Index, const AnsiString& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual void SetCapacity(int NewCapacity);
  // Clears and adds one line per piece split at CR, LF or CR LF; a break at
  // the very end adds no empty line; a NUL stays in its line.
  virtual void SetTextStr(const AnsiString& Value);
  // Called when the update count leaves 0 (true) and returns to it (false).
  virtual void SetUpdateState(bool Updating);
  virtual int CompareStrings(const AnsiString& S1, const AnsiString& S2) const;
  // Raises EStringListError with msg and data formatted in.
  [[noreturn]] void Error(const char* msg, int data) const;

private:
  int updateCount_ = 0;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
};

class TStringList : public TStrings {
public:
  TStringList() = default;
  ~TStringList() override;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool v);
  // When true, the objects are freed with their lines.
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool v) { ownsObjects_ = v; }

  int Add(const AnsiString& S) override;
  int AddObject(const AnsiString& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // Binary search on a sorted list; Index is where S is or would go.
  virtual bool Find(const AnsiString& S, int& Index) const;
  int IndexOf(const AnsiString& S) const override;
  void Insert(int Index, const AnsiString& S) override;
  void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
  // Moves the line with its object (which stays alive in a list that owns
  // its objects); refused on a sorted list, which then stays as it was.
  void Move(int CurIndex, int NewIndex) override;
  virtual void Sort();
  void CustomSort(const std::function<int(TStringList*, int, int)>& compare);
  void LoadFromStream(TStream& Stream) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  AnsiString Get(int Index) const override;
  int GetCapacity() const override;
  int GetCount() const override;
  TObject* GetObject(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  void SetTextStr(const AnsiString& Value) override;
  int CompareStrings(const AnsiString& S1, const AnsiString& S2) const override;
  virtual void Changed();
  virtual void Changing();
  void InsertItem(int Index, const AnsiString& S, TObject* AObject);

private:
  // A line is one word: either a stretch of the text the list was last
  // given whole (loaded or set as Text), which most lines of a large file
  // stay, or a string of the list's own in strings_. See Classes.cpp.
  using Line = std::uint64_t;
  void CheckIndex(int index, int limit) const;
  // A plain unsorted list takes text straight into its lines.
  bool AddsDirectly() const;
  // Makes the text taken into Text the list's lines, in one change.
  void TakeText(platform_detail::TextLines& Text);
  std::string_view View(Line L) const;
  // The line's own string, or its text put in Scratch.
  const AnsiString& StringOf(Line L, AnsiString& Scratch) const;
  // A line of the list's own holding S.
  Line NewString(const AnsiString& S);
  void FreeString(Line L);
  void DropNewString(Line L) noexcept;
  // Frees every line's slot keeping its string's room, when the strings
  // hold little; false when they are to be freed.
  bool KeepStrings() noexcept;
  void SwapLines(int Index1, int Index2);
  void QuickSort(int l, int r, const std::function<int(TStringList*, int, int)>& compare);
  std::vector<Line> lines_;
  std::shared_ptr<const char[]> text_;     // the whole text lines may point into
  std::vector<AnsiString> strings_;        // the lines' own strings
  std::vector<std::uint32_t> freeStrings_;  // slots of strings_ no line uses
  std::size_t freeBytes_ = 0;               // the memory the free slots' strings keep
  // Empty while no line has an object; else one per line.
  std::vector<TObject*> objects_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// ---------------------------------------------------------------------------
// Streams

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
  // Reads up to Count bytes; answers the number read.
  virtual int Read(void* Buffer, int Count) = 0;
  // Writes up to Count bytes; answers the number written.
  virtual int Write(const void* Buffer, int Count) = 0;
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  // Read or write exactly Count bytes or raise EReadError "Stream read error"
  // / EWriteError "Stream write error".
  void ReadBuffer(void* Buffer, int Count);
  void WriteBuffer(const void* Buffer, int Count);
  void WriteString(std::string_view s) { WriteBuffer(s.data(), static_cast<int>(s.size())); }
  // Copies Count bytes from Source (all of it from the start when Count is 0).
  Int64 CopyFrom(TStream& Source, Int64 Count);

  Int64 Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(Int64 p) { Seek(p, TSeekOrigin::soBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize);
};

// File open modes of the class library. fmCreate makes a new file; the other
// modes open an existing one. Share modes are accepted and have no effect.
enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

namespace platform_detail {
class SafeFile;
}

// A file stream. Created with fmCreate it writes the way WriteFileAtomic
// does: into a temporary file beside the target, and Commit() puts it in
// place; a stream freed without Commit() leaves the target as it was and no
// temporary file. The other modes open only a regular file (a folder, pipe or
// device is refused at once). Raises EFOpenError "Cannot open file \"%s\".
// %s", EFCreateError "Cannot create file \"%s\". %s" and, when writing or
// reading fails, EWriteError "Cannot write file \"%s\". %s" or EReadError
// "Cannot read file \"%s\". %s", each with the reason.
class TFileStream : public TStream {
public:
  // ReadLimit (>= 0), for a file opened to be read: a file whose size is
  // past it is refused at once, and a read that reaches past that position
  // raises EReadError (a file that reports no size is held to kDataReadLimit),
  // as with ReadFileBytes.
  TFileStream(const AnsiString& FileName, Word Mode, Int64 ReadLimit = -1);
  ~TFileStream() override;
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;
  const AnsiString& FileName() const { return fileName_; }
  // Finishes a created file; raises EWriteError when anything failed.
  void Commit();

private:
  AnsiString fileName_;
  std::unique_ptr<platform_detail::SafeFile> created_;  // a file made with fmCreate
  int fd_ = -1;
  Int64 readCap_ = -1;  // the furthest position a read may reach; -1 without a limit
};

// A stream over memory it owns.
class TMemoryStream : public TStream {
public:
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return static_cast<Int64>(data_.size()); }
  void SetSize(Int64 NewSize) override;
  void Clear();
  const char* Memory() const { return data_.data(); }
  char* Memory() { return data_.data(); }
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const AnsiString& FileName);
  void SaveToStream(TStream& Stream);
  void SaveToFile(const AnsiString& FileName);
  // The bytes as a string.
  std::string_view Bytes() const { return {data_.data(), data_.size()}; }

private:
  std::string data_;
  Int64 pos_ = 0;
};

// A stream over a string.
class TStringStream : public TStream {
public:
  explicit TStringStream(AnsiString s = {}) : data_(std::move(s)) {}
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return static_cast<Int64>(data_.size()); }
  void SetSize(Int64 NewSize) override;
  const AnsiString& DataString() const { return data_; }
  AnsiString ReadString(int Count);

private:
  AnsiString data_;
  Int64 pos_ = 0;
};
