/*
 * Answers property queries for one ini section, falling back on the sections its ISA key names.
 * Every typed getter starts from GetValue, which searches the item's own section and then its
 * parents depth first; the number, flag and item lists are built on GetTextList. Parents and
 * referenced items are further C_ItemProperty objects on the same include tree, made on demand.
 * Returned pointers lead into maps and a list whose nodes do not move, so later queries leave them
 * intact.
 */
#include "common/ItemProperty.h"

#include "common/CUUtil.h"

#include "platform/Path.h"

#include <cstring>

namespace {

constexpr const char* kPropertySeparators = ", \t";

// A run of separators counts as one, so " 1,, 2" gives "1" and "2" and never an empty token.
void SplitTokens(const std::string& text, std::vector<std::string>* tokens) {
  size_t at = 0;
  while ((at = text.find_first_not_of(kPropertySeparators, at)) != std::string::npos) {
    // After the last token the search gives npos; the clamp to the text's size makes the loop end
    // there.
    const size_t end = std::min(text.find_first_of(kPropertySeparators, at), text.size());
    tokens->push_back(text.substr(at, end - at));
    at = end;
  }
}

// "[Name]" gives Name; anything else false.
bool Bracketed(const std::string& token, std::string* name) {
  // The length check keeps a lone "[" from underflowing the substr length; "[]" passes and gives
  // an empty name.
  if (token.size() < 2 || token.front() != '[' || token.back() != ']') return false;
  *name = token.substr(1, token.size() - 2);
  return true;
}

// The text is compared, not its numeric value: "00" and "0x0" are not false.
bool IsFalseText(const char* text) {
  return std::strcmp(text, "0") == 0 || platform::CompareNoCase(text, "false") == 0;
}

template <class T>
const T* ArrayOf(const std::vector<T>& v, int32_t* count) {
  if (count) *count = static_cast<int32_t>(v.size());
  return v.empty() ? nullptr : v.data();
}

}  // namespace

C_ItemProperty::C_ItemProperty(I_CUIniFile* ini, const char* itemName)
    : name_(itemName), multi_(&ownMulti_) {
  ownMulti_.SetMainIni(ini);
}

// The item keeps only a pointer to a shared tree, so that tree must outlive it.
C_ItemProperty::C_ItemProperty(C_CUMultiIniFile* shared, const char* itemName)
    : name_(itemName), multi_(shared ? shared : &ownMulti_) {}

C_ItemProperty::~C_ItemProperty() = default;

void C_ItemProperty::Release() { delete this; }

// Caches and parents are not copied; the clone reads its own. The caller owns it and ends it with
// Release.
I_ItemProperty* C_ItemProperty::Clone() {
  return new C_ItemProperty(multi_->GetMainIni(), name_.c_str());
}

int C_ItemProperty::IsValid() {
  return multi_->GetMainIni() && multi_->GetFirstKeyName(name_.c_str(), 0) ? 1 : 0;
}

const char* C_ItemProperty::GetName() { return name_.c_str(); }

// Names are compared as well as addresses, because each ISA mention creates a new object: a
// section met again is a different object with the same name.
bool C_ItemProperty::OnChain(const Chain& chain) const {
  for (const C_ItemProperty* item : chain) {
    if (item == this || item->name_.CompareNoCase(name_.c_str()) == 0) return true;
  }
  return false;
}

void C_ItemProperty::ReadParents() {
  if (parentsRead_) return;
  // Set before the lookup, so an item without an ISA key is not searched for one again.
  parentsRead_ = true;
  const char* isa = multi_->GetString(name_.c_str(), "ISA");
  if (!isa) return;
  std::vector<std::string> tokens;
  SplitTokens(isa, &tokens);
  std::string parent;
  for (const std::string& token : tokens) {
    if (Bracketed(token, &parent)) {
      // A parent reads its own ISA key only when it is queried itself, so cyclic sections do not
      // recurse here.
      parents_.push_back(std::make_unique<C_ItemProperty>(multi_, parent.c_str()));
    }
  }
}

const char* C_ItemProperty::GetValue(const char* name) {
  Chain chain;
  return ValueOnChain(name, chain);
}

const char* C_ItemProperty::GetText(const char* name) { return GetValue(name); }

// Own text, even empty, hides that of the parents. An inherited text is cached in the parent that
// supplied it, which this item owns, so the pointer lasts as long as this item. A miss is not
// cached and walks the chain again.
const char* C_ItemProperty::ValueOnChain(const char* name, Chain& chain) {
  if (!multi_->GetMainIni() || !name) return nullptr;
  const bool repeated = OnChain(chain);
  if (!repeated) ReadParents();
  auto hit = values_.find(name);
  if (hit != values_.end()) return hit->second.c_str();
  if (const char* own = multi_->GetString(name_.c_str(), name)) {
    return values_.emplace(name, own).first->second.c_str();
  }
  // With A ISA [B] and B ISA [A], a missing key goes from A to B to a second A, which looks in its
  // own section and stops here.
  if (repeated) return nullptr;
  chain.push_back(this);
  const char* inherited = nullptr;
  for (auto& parent : parents_) {
    inherited = parent->ValueOnChain(name, chain);
    if (inherited) break;
  }
  // The chain holds only the current path, so a base shared by two parents is still searched
  // through both.
  chain.pop_back();
  return inherited;
}

int C_ItemProperty::IsA(const char* itemName) {
  Chain chain;
  return IsAOnChain(itemName, chain);
}

int C_ItemProperty::IsAOnChain(const char* itemName, Chain& chain) {
  if (!multi_->GetMainIni() || !itemName) return 0;
  // Tested before the chain check, so a repeated item can still match by its exact name.
  if (name_ == itemName) return 1;
  if (OnChain(chain)) return 0;
  ReadParents();
  chain.push_back(this);
  int found = 0;
  for (auto& parent : parents_) {
    if ((found = parent->IsAOnChain(itemName, chain)) != 0) break;
  }
  chain.pop_back();
  return found;
}

int C_ItemProperty::GetBool(const char* name) {
  const char* text = GetValue(name);
  if (!text || !*text) return 0;
  return IsFalseText(text) ? 0 : 1;
}

int C_ItemProperty::GetBoolEx(const char* name, int32_t* found) {
  const char* text = GetValue(name);
  if (found) *found = text && *text ? 1 : 0;
  return GetBool(name);
}

int32_t C_ItemProperty::GetNumber(const char* name) {
  int32_t found = 0;
  return GetNumberEx(name, &found);
}

// A literal such as 0xFFFFFFFF also comes back as -1; only found tells it from a failure.
int32_t C_ItemProperty::GetNumberEx(const char* name, int32_t* found) {
  if (found) *found = 0;
  const char* text = GetValue(name);
  uint32_t value = 0;
  if (!text || !*text || !ParseNumber(text, &value)) return -1;
  if (found) *found = 1;
  return static_cast<int32_t>(value);
}

// The tokens' characters must stay put while more are added, which a std::list ensures even for
// short strings stored inside the string object.
bool C_ItemProperty::SplitList(const char* text, std::vector<const char*>* tokens) {
  if (!text) return false;
  const std::string value = text;
  if (value.size() < 2 || value.front() != '{' || value.back() != '}') return false;
  std::vector<std::string> parts;
  SplitTokens(value.substr(1, value.size() - 2), &parts);
  for (std::string& part : parts) {
    textStore_.push_back(std::move(part));
    tokens->push_back(textStore_.back().c_str());
  }
  return true;
}

const char* const* C_ItemProperty::GetTextList(const char* name, int32_t* count) {
  if (count) *count = 0;
  if (!name) return nullptr;
  auto hit = textLists_.find(name);
  if (hit == textLists_.end()) {
    std::vector<const char*> tokens;
    // A missing or unbraced value leaves the tokens empty, and that empty result is cached too.
    SplitList(GetValue(name), &tokens);
    hit = textLists_.emplace(name, std::move(tokens)).first;
  }
  return ArrayOf(hit->second, count);
}

const uint32_t* C_ItemProperty::GetNumberList(const char* name, int32_t* count) {
  if (count) *count = 0;
  if (!name) return nullptr;
  auto hit = numberLists_.find(name);
  if (hit == numberLists_.end()) {
    int32_t n = 0;
    const char* const* texts = GetTextList(name, &n);
    std::vector<uint32_t> numbers;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t value = 0;
      // Tokens that do not parse are dropped, so indexes can differ from the text list: "{1, x,
      // 3}" gives 1 and 3 with count 2.
      if (ParseNumber(texts[i], &value)) numbers.push_back(value);
    }
    hit = numberLists_.emplace(name, std::move(numbers)).first;
  }
  return ArrayOf(hit->second, count);
}

const int32_t* C_ItemProperty::GetBoolList(const char* name, int32_t* count) {
  if (count) *count = 0;
  if (!name) return nullptr;
  auto hit = boolLists_.find(name);
  if (hit == boolLists_.end()) {
    int32_t n = 0;
    const char* const* texts = GetTextList(name, &n);
    std::vector<int32_t> flags;
    for (int32_t i = 0; i < n; ++i) flags.push_back(IsFalseText(texts[i]) ? 0 : 1);
    hit = boolLists_.emplace(name, std::move(flags)).first;
  }
  return ArrayOf(hit->second, count);
}

// References to the same name from different properties share one object. This item owns it, so
// callers must not Release it.
C_ItemProperty* C_ItemProperty::ItemFor(const std::string& itemName) {
  auto hit = created_.find(itemName);
  if (hit == created_.end()) {
    hit = created_.emplace(itemName, std::make_unique<C_ItemProperty>(multi_, itemName.c_str())).first;
  }
  return hit->second.get();
}

I_ItemProperty* C_ItemProperty::GetItem(const char* name) {
  const std::string key = name ? name : "";
  auto hit = items_.find(key);
  if (hit != items_.end()) return hit->second;
  const char* text = name ? GetValue(name) : nullptr;
  std::string itemName;
  I_ItemProperty* item;
  if (text && Bracketed(text, &itemName)) {
    item = ItemFor(itemName);
  } else {
    // The cast selects the ini constructor; a bare nullptr would fit both. One empty item serves
    // all failed references.
    if (!emptyItem_) emptyItem_ = std::make_unique<C_ItemProperty>(static_cast<I_CUIniFile*>(nullptr), "");
    item = emptyItem_.get();
  }
  items_.emplace(key, item);
  return item;
}

I_ItemProperty* const* C_ItemProperty::GetItemList(const char* name, int32_t* count) {
  if (count) *count = 0;
  if (!name) return nullptr;
  auto hit = itemLists_.find(name);
  if (hit == itemLists_.end()) {
    int32_t n = 0;
    const char* const* texts = GetTextList(name, &n);
    std::vector<I_ItemProperty*> list;
    std::string itemName;
    for (int32_t i = 0; i < n; ++i) {
      // Unbracketed tokens are skipped, while a repeated "[A]" puts the same pointer in the list
      // twice.
      if (Bracketed(texts[i], &itemName)) list.push_back(ItemFor(itemName));
    }
    hit = itemLists_.emplace(name, std::move(list)).first;
  }
  return ArrayOf(hit->second, count);
}
