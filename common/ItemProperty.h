// Item properties: the view of one item (one section) of the ini files that
// describe many similar items (chips, pins, peripherals), with its keys as
// properties.
//
// A property is plain text, a braced list "{1, 2, 0x10}" (tokens separated
// by commas, spaces or tabs), an item reference "[Name]" or a list of them
// "{[A], [B]}". The key "ISA" lists the items whose properties this item
// inherits, in order ("[Base1], [Base2]", no braces). Values come through a
// C_CUMultiIniFile, so the ini file's includes take precedence.
//
// Every answer is cached per property name. Texts, arrays and items that an
// item returns stay valid as long as that item lives; an item owns its ISA
// parents, the items it made for references, and its caches.
#pragma once

#include "common/CUMultiIniFile.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Operations in slot order. No destructor slot: Release destroys the item.
class I_ItemProperty {
public:
  virtual void Release() = 0;
  // A new item on the same main ini and name, with its own include tree.
  virtual I_ItemProperty* Clone() = 0;
  // 1 when there is a main ini and the item's section has a key.
  virtual int IsValid() = 0;
  virtual const char* GetName() = 0;
  // 1 when the name is this item's (case-sensitive) or, through the ISA
  // chain, one of its parents'.
  virtual int IsA(const char* itemName) = 0;
  // Tokens of a braced list; null with count 0 when not a list or empty.
  virtual const char* const* GetTextList(const char* name, int32_t* count) = 0;
  // The text (the item's own, else the first ISA parent's), or null.
  virtual const char* GetValue(const char* name) = 0;
  // One entry per token: 0 for "0" or "false" (any case), else 1.
  virtual const int32_t* GetBoolList(const char* name, int32_t* count) = 0;
  // 0 when missing, empty, "0" or "FALSE" (any case); else 1.
  virtual int GetBool(const char* name) = 0;
  // The tokens that are number literals (decimal, 0x../..h hex, ..b binary).
  virtual const uint32_t* GetNumberList(const char* name, int32_t* count) = 0;
  // The number; -1 when missing or not a number literal.
  virtual int32_t GetNumber(const char* name) = 0;
  // The items of a braced list of "[Name]" tokens; null with count 0 when none.
  virtual I_ItemProperty* const* GetItemList(const char* name, int32_t* count) = 0;
  // The referenced item; the empty item (never valid) when the text is not
  // "[Name]". Never null.
  virtual I_ItemProperty* GetItem(const char* name) = 0;
  // As GetBool; found = whether the text is non-empty.
  virtual int GetBoolEx(const char* name, int32_t* found) = 0;
  // As GetNumber; found = whether the text is a number literal.
  virtual int32_t GetNumberEx(const char* name, int32_t* found) = 0;
  virtual const char* GetText(const char* name) = 0;

protected:
  ~I_ItemProperty() = default;
};

class C_ItemProperty : public I_ItemProperty {
public:
  // An item over its own include tree on the ini (which may be null).
  C_ItemProperty(I_CUIniFile* ini, const char* itemName);
  // An item on an include tree that another item holds (not owned).
  C_ItemProperty(C_CUMultiIniFile* shared, const char* itemName);
  virtual ~C_ItemProperty();
  C_ItemProperty(const C_ItemProperty&) = delete;
  C_ItemProperty& operator=(const C_ItemProperty&) = delete;

  void Release() override;
  I_ItemProperty* Clone() override;
  int IsValid() override;
  const char* GetName() override;
  int IsA(const char* itemName) override;
  const char* const* GetTextList(const char* name, int32_t* count) override;
  const char* GetValue(const char* name) override;
  const int32_t* GetBoolList(const char* name, int32_t* count) override;
  int GetBool(const char* name) override;
  const uint32_t* GetNumberList(const char* name, int32_t* count) override;
  int32_t GetNumber(const char* name) override;
  I_ItemProperty* const* GetItemList(const char* name, int32_t* count) override;
  I_ItemProperty* GetItem(const char* name) override;
  int GetBoolEx(const char* name, int32_t* found) override;
  int32_t GetNumberEx(const char* name, int32_t* found) override;
  const char* GetText(const char* name) override;

private:
  // The names of the items on the ISA chain being walked: an item met
  // again on its own chain adds no parents, so cyclic chains end.
  using Chain = std::vector<const C_ItemProperty*>;

  const char* ValueOnChain(const char* name, Chain& chain);
  int IsAOnChain(const char* itemName, Chain& chain);
  bool OnChain(const Chain& chain) const;
  // The ISA parents, read once.
  void ReadParents();
  // The item this item made for the name, made on first use.
  C_ItemProperty* ItemFor(const std::string& itemName);
  // Splits a braced list into the text store; false when not braced.
  bool SplitList(const char* text, std::vector<const char*>* tokens);

  std::map<std::string, std::string> values_;
  std::vector<std::unique_ptr<C_ItemProperty>> parents_;
  bool parentsRead_ = false;
  std::map<std::string, I_ItemProperty*> items_;
  std::unique_ptr<C_ItemProperty> emptyItem_;
  std::map<std::string, std::vector<uint32_t>> numberLists_;
  std::map<std::string, std::vector<const char*>> textLists_;
  std::map<std::string, std::vector<I_ItemProperty*>> itemLists_;
  std::map<std::string, std::vector<int32_t>> boolLists_;
  std::map<std::string, std::unique_ptr<C_ItemProperty>> created_;
  std::list<std::string> textStore_;
  C_CUString name_;
  C_CUMultiIniFile ownMulti_;
  C_CUMultiIniFile* multi_;
};
