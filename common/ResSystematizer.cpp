/*
 * Records, changes and removes uses of audio equations in the hub's lists, and sets the state that
 * each use leaves behind. An equation text goes through C_AudioEquChecker with a manipulator that
 * deals with the resources, and the item list that comes back yields the equation's key.
 * Systematize then passes the items one by one through AddOrUpdateEquationResource, which builds
 * on AddOrUpdateResource, before it touches the equation's own entry. m_keyGiven and m_keyFound
 * carry one look-up answer into and out of that call, so they must be set and read right around
 * it. An item list has one owner: it is released on failure and goes through HandOut on success.
 */
#include "common/ResSystematizer.h"

#include "common/AudioEquChecker.h"
#include "common/OutputLine.h"
#include "common/ResInfoManipulators.h"
#include "common/ResStatEntry.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <string>
#include <vector>

namespace {

bool ValidMode(int32_t mode) { return mode >= 1 && mode <= 4; }

// A null file counts as the empty name, so two null files at the same line are the same position.
bool SamePosition(const char* fileA, int32_t lineA, const char* fileB, int32_t lineB) {
  return lineA == lineB && platform::CompareNoCase(fileA ? fileA : "", fileB ? fileB : "") == 0;
}

// Uses up the caller's reference: the list moves to the receiver, or is released when nobody asked
// for it. The caller must not touch the list afterwards.
void HandOut(I_EquationItemList* list, I_EquationItemList** out) {
  if (out)
    *out = list;
  else if (list)
    list->Release();
}

// Takes the pointer by reference and nulls it, so a list that was never made or is already
// released can be passed again.
void ReleaseList(I_EquationItemList*& list) {
  if (list) list->Release();
  list = nullptr;
}

// The kind rule of an equation's own entry, on any entry with a main part
// and a fixed bit.
template <typename Entry>
void ApplyKindRule(Entry* entry, int32_t kind, bool forced) {
  // MainPartOf also answers null for a null entry, so the cases below can read the flag word
  // without a check of their own.
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return;
  switch (kind) {
    case 3: SetFixed(entry, true); main->SetValue1(1); break;
    case 4: SetFixed(entry, true); main->SetValue1(0); break;
    // Kind 5 comes from a caller state other than 0 and 1, for which EquationKind leaves the flag
    // false. In Systematize it is therefore true here only when an item's fixed resource in state
    // 1 raised it.
    case 5: SetFixed(entry, true); main->SetValue1(forced ? 1 : 0); break;
    case 8:
      // A fixed entry keeps the state it was given; an unfixed one takes the state of the latest
      // use.
      if (!IsFixed(entry)) {
        main->SetValue1(forced ? 1 : 0);
        if (main->GetValue1() == 1) main->SetValue5(0);
      }
      break;
    case 9:
      // State 0 is kept, while another state such as the initial -1 becomes 1. The fixed bit plays
      // no part here.
      if (main->GetValue1() != 0) main->SetValue1(1);
      break;
    default: break;  // kinds 6 and 7 change nothing
  }
}

}  // namespace

// The cast yields null for a null hub and for one without the change-count interface.
// LookupChangeCount then answers 0, which turns the item look-up memo off.
C_ResSystematizer::C_ResSystematizer(platform::HWND owner, const char* chipName,
                                     I_ModuleStatInfoMgr* hub)
    : m_owner(owner),
      m_chipName(chipName ? chipName : ""),
      m_hub(hub),
      m_lookupChanges(dynamic_cast<const I_ResLookupChanges*>(hub)) {}

C_ItemLookupMemo& SystematizedItemLookups() {
  // Built on the first call and shared by every later caller; the language makes that first
  // construction safe between threads.
  static C_ItemLookupMemo memo;
  return memo;
}

void C_ResSystematizer::Error(const char* file, int32_t line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageTextV(format, args);
  va_end(args);
  SendOutputLine(m_owner, OUTPUT_ERROR, text.c_str(), file, line);
}

// ---- Kinds ------------------------------------------------------------------------

int32_t C_ResSystematizer::FileResourceKind(int32_t mode, int32_t callerState) {
  switch (mode) {
    // Kinds 1 and 2 make AddOrUpdateResource fix the entry in state 0 and 1. A caller state other
    // than 1, -1 included, counts as 0 here, unlike in EquationKind.
    case 1: return callerState == 1 ? 2 : 1;
    case 3: return 8;
    case 4: return 9;
    default: return 0;
  }
}

// In mode 1 the caller states 1, 0 and -1 give the kinds 3, 4 and 5, with the flag set only for
// the first. Modes 2 and 4 start out forced, so Systematize skips its search for a forcing item.
int32_t C_ResSystematizer::EquationKind(int32_t mode, int32_t callerState, bool* forced) {
  *forced = false;
  switch (mode) {
    case 1:
      *forced = callerState == 1;
      return callerState == 1 ? 3 : callerState == 0 ? 4 : 5;
    case 2: *forced = true; return 7;
    case 3: return 8;
    case 4: *forced = true; return 9;
    default: return 0;
  }
}

void C_ResSystematizer::ApplyEquationKind(I_PrjStatAudioEquInfo* entry, int32_t kind,
                                          bool forced) {
  ApplyKindRule(entry, kind, forced);
}

void C_ResSystematizer::ApplyEquationKind(I_PrjStatResInfo* entry, int32_t kind, bool forced) {
  ApplyKindRule(entry, kind, forced);
}

// ---- Lookups ------------------------------------------------------------------------

I_PrjStatAudioEquInfo* C_ResSystematizer::FindEquationByName(const char* name) {
  return m_hub && name ? m_hub->FindAudioEquInfoByName(name) : nullptr;
}

I_PrjStatAudioEquInfo* C_ResSystematizer::FindEquationByKey(const char* key) {
  return m_hub && key ? m_hub->FindAudioEquInfo(key) : nullptr;
}

I_PrjStatResInfo* C_ResSystematizer::FindResourceByFile(const char* fileName) {
  return m_hub && fileName ? m_hub->FindResInfoByFile(fileName) : nullptr;
}

I_PrjStatResInfo* C_ResSystematizer::FindResource(const char* name) {
  // The file title goes first, so a resource whose title matches wins over another one whose key
  // is exactly this name.
  if (I_PrjStatResInfo* entry = FindResourceByFile(name)) return entry;
  return m_hub && name ? m_hub->FindResInfo(name) : nullptr;
}

I_PrjStatAudioEquInfo* C_ResSystematizer::FindOrAddEquation(const char* key, const char* file,
                                                            int32_t line, int32_t mode,
                                                            const char* name) {
  void* out = nullptr;
  // The second hub interface is needed for adding, but without it the call fails even when the
  // equation is already there.
  if (!m_hub || !key || !m_hub->QueryInterface(kHubInfoMgr2, &out) || !out) return nullptr;
  I_ModuleStatInfoMgr2* hub2 = static_cast<I_ModuleStatInfoMgr2*>(out);
  I_PrjStatAudioEquInfo* entry = FindEquationByKey(key);
  // In mode 1 the name is part of the identity: the same key under another name gets an entry of
  // its own. The other modes reuse whatever the key finds.
  const bool otherName =
      entry && mode == 1 && platform::CompareNoCase(name ? name : "", entry->GetName()) != 0;
  if (!entry || otherName) {
    entry = hub2->AddAudioEquInfoWithName(key, name ? name : "", file, line);
    I_PrjStatResUIDInfo* main = MainPartOf(entry);
    if (!main) return nullptr;
    main->SetValue2(1);
    // State -1 means that no kind rule has decided yet; the rules that spare state 0 can still
    // change it.
    main->SetValue1(-1);
    main->SetValue5(1);
    main->SetValue6(0);
    // These modes bring no name, so one is made from the entry's id: id 0x1A gives "_$0000001A$_".
    // It can be made only after the hub has added the entry and given it an id.
    if (mode == 3 || mode == 4) {
      C_CUString made;
      made.Format("_$%08" PRIX32 "$_", entry->GetId());
      entry->SetName(made.GetText());
    }
  }
  if (file) entry->AddSourceRef(file, static_cast<uint32_t>(line));
  // This holds for a found entry too: a use in another mode than 1 clears the bit, and kind 8 in
  // ApplyKindRule may then write the state.
  SetFixed(entry, mode == 1);
  return entry;
}

I_PrjStatResInfo* C_ResSystematizer::AddOrUpdateResource(const char* key, const char* file,
                                                         int32_t line, int32_t kind,
                                                         int32_t typeCode) {
  if (!m_hub || !key) return nullptr;
  // The handed-in answer is matched by the address of the key, not by its text, so it serves only
  // the call that passes the very same buffer. A changed count, or a null entry, sends the
  // question to the hub.
  I_PrjStatResInfo* entry = m_keyGiven.key == key && m_keyGiven.entry &&
                                    LookupChangeCount() == m_keyGiven.count
                                ? m_keyGiven.entry
                                : m_hub->FindResInfo(key);
  // Noted before a missing entry is added: a null here tells Systematize that the key was new and
  // that its answers must not be kept.
  m_keyFound = S_KeyAnswer{key, entry, 0};
  if (entry) {
    if (file) entry->AddSourceRef(file, static_cast<uint32_t>(line));
  } else {
    entry = m_hub->AddResInfo(key, file, line);
    I_PrjStatResUIDInfo* main = MainPartOf(entry);
    if (!main) return nullptr;
    main->SetValue2(1);
    main->SetValue1(-1);
    main->SetValue5(1);
    main->SetValue6(0);
    entry->SetIndex(typeCode);
    SetFixed(entry, kind == 1 || kind == 2);
  }
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return nullptr;
  // Kinds 3 to 9 may change only an entry that is neither fixed nor in state 0. A new entry of
  // such a kind is unfixed in state -1, so it qualifies.
  const bool free = !IsFixed(entry) && main->GetValue1() != 0;
  switch (kind) {
    // Kinds 1 and 2 override whatever was there, a fixed state included, and fix the new one.
    case 1: main->SetValue1(0); SetFixed(entry, true); break;
    case 2: main->SetValue1(1); SetFixed(entry, true); break;
    case 3: case 7: case 9: if (free) main->SetValue1(1); break;
    case 4: if (free) main->SetValue1(0); break;
    case 5: if (free) main->SetValue1(-1); break;
    case 8: if (free) main->SetValue1(typeCode == 130 ? 0 : -1); break;
    default: break;
  }
  // A resource fixed in state 1 keeps that state although this use asks for 0; what changes is its
  // fourth value, which drops to 0.
  if (kind == 4 && main->GetValue1() == 1 && IsFixed(entry)) main->SetValue5(0);
  return entry;
}

I_PrjStatResInfo* C_ResSystematizer::AddOrUpdateEquationResource(const char* key,
                                                                 const char* file, int32_t line,
                                                                 int32_t kind, int32_t typeCode,
                                                                 int32_t forced) {
  // The general rule runs first and the state is then refined for equations, so the state read
  // below is the one that rule left, not the one from before this use.
  I_PrjStatResInfo* entry = AddOrUpdateResource(key, file, line, kind, typeCode);
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return nullptr;
  // Fixed entries stay as the general rule left them, whatever the forced flag says.
  if (IsFixed(entry)) return entry;
  const int32_t state = main->GetValue1();
  if (kind == 5 || kind == 9) {
    if (!forced)
      main->SetValue1(0);
    else if (state != 0)
      main->SetValue1(1);
  } else if (kind == 8) {
    // Kind 8 ends in state 0 even when forced. A new resource with type code 0 goes from -1
    // through the general rule's -1 to 0 here.
    main->SetValue1(0);
  } else if (forced && state != 0) {
    main->SetValue1(1);
  }
  return entry;
}

void C_ResSystematizer::SetResourceValues(I_PrjStatResInfo* entry, int32_t typeCode,
                                          int32_t state, int32_t second, int32_t count,
                                          int32_t size) {
  // Fetched before the first write, so a null entry returns without being touched.
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return;
  entry->SetIndex(typeCode);
  main->SetValue1(state);
  main->SetValue2(second);
  main->SetValue4(count);
  main->SetValue3(size);
}

// States, fourth values and source references stay. A resource in state 1 no longer forces an
// equation until it is fixed again, while state 0 still holds against the kinds that spare it.
void C_ResSystematizer::ResetMarks() {
  if (!m_hub) return;
  I_PrjStatResInfoList* resources = m_hub->GetResInfoList();
  for (int32_t i = 0; resources && i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* entry = resources->GetAt(i);
    SetFixed(entry, false);
    if (I_PrjStatResUIDInfo* main = MainPartOf(entry)) main->SetText("");
  }
  I_PrjStatAudioEquInfoList* equations = m_hub->GetAudioEquInfoList();
  for (int32_t i = 0; equations && i < equations->GetCount(); ++i) {
    I_PrjStatAudioEquInfo* entry = equations->GetAt(i);
    SetFixed(entry, false);
    if (I_PrjStatResUIDInfo* main = MainPartOf(entry)) main->SetText("");
  }
}

// ---- Equations ------------------------------------------------------------------------

bool C_ResSystematizer::MakeEquationKey(I_EquationItemList* list, const char* text,
                                        int32_t mode, const char* file, int32_t line,
                                        C_CUString& key) {
  const char* formatted = list->FormatEquation();
  if (!formatted) {
    // The plain lists cannot print: their equation's own text is its key.
    // A list whose parser library must print and did not is refused.
    if (GetEquationFamily(m_chipName.GetText()) == E_EquationFamily::CWF) {
      Error(file, line, "Error! %s\tequation parsing fail.", text);
      return false;
    }
    formatted = text;
  }
  // A printed text A+B becomes the key (A+B) in modes 3 and 4 and stays A+B in modes 1 and 2. An
  // update or delete must therefore use a mode of the same pair as the recording, or it does not
  // find the equation.
  key = (mode == 3 || mode == 4) ? C_CUString("(") + formatted + ")" : C_CUString(formatted);
  return true;
}

int32_t C_ResSystematizer::ResourceCount() {
  // The -1 keeps a missing list apart from an empty one; Systematize only compares two results for
  // equality.
  I_PrjStatResInfoList* resources = m_hub ? m_hub->GetResInfoList() : nullptr;
  return resources ? resources->GetCount() : -1;
}

uint64_t C_ResSystematizer::LookupChangeCount() const {
  return m_lookupChanges ? m_lookupChanges->GetResLookupChangeCount() : 0;
}

std::string C_ResSystematizer::NamesKey(I_EquationItemList* list) {
  // What ItemResourceKey looks each item up by: a sound's name, a
  // silence's length. Each ends in a NUL.
  std::string names;
  // The order of the items counts, because the kept answers are read back by item index.
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_EquationItem* item = list->GetAt(i);
    if (!item) {
      names.append("\x02").push_back('\0');
    } else if (item->GetKind() != 0) {
      // The leading mark keeps a silence of length 50 apart from a sound named "50", and the
      // closing NUL keeps the names "ab", "c" apart from "a", "bc".
      names.append("\x01").append(std::to_string(item->GetSilenceLength())).push_back('\0');
    } else {
      const char* name = item->GetResourceName();
      names.append(name ? name : "").push_back('\0');
    }
  }
  return names;
}

void C_ResSystematizer::ItemResourceKey(I_EquationItem* item, C_CUString& key,
                                        int32_t* typeCode, I_PrjStatResInfo** entry) {
  // A silence is recorded by the checker under the title "{n}" (its key is
  // "C:\{n}.sil"); a sound by its resource name.
  // A sound's name is looked up where it is, without a copy: every use of
  // an equation looks up each of its items.
  C_CUString silence;
  // This points into the item, or into `silence` below, which is declared outside the branch so
  // that its text lives until the look-up is done.
  const char* lookup = item->GetResourceName();
  if (!lookup) lookup = "";
  if (item->GetKind() != 0) {
    silence.Format("{%lu}", static_cast<unsigned long>(item->GetSilenceLength()));
    lookup = silence.GetText();
  }
  *entry = FindResource(lookup);
  if (*entry) {
    // The entry's own key replaces the name, so that the later look-up by key meets this same
    // resource even when it was found by its title.
    key = (*entry)->GetKey();
    *typeCode = (*entry)->GetIndex();
  } else {
    // An unknown silence of length 50 is looked up as "{50}" but gets the key "{50}.Sil", whose
    // file title is again "{50}", so a later look-up by title can find it.
    if (item->GetKind() == 0)
      key = lookup;
    else
      key.Format("{%lu}.Sil", static_cast<unsigned long>(item->GetSilenceLength()));
    *typeCode = 0;
  }
}

I_PrjStatAudioEquInfo* C_ResSystematizer::Systematize(const char* name, const char* file,
                                                      int32_t line, C_ResInfo* info,
                                                      int32_t mode, I_CUStringList* folders,
                                                      I_EquationItemList** out,
                                                      const char* tag) {
  // Cleared before the first check, so a caller that passes an uninitialised pointer reads null
  // after an early failure.
  if (out) *out = nullptr;
  if (!name || !info || !ValidMode(mode)) {
    Error(file, line, "Error! %s\tequation parsing fail.", name ? name : "");
    return nullptr;
  }
  // 1. The text: the name, or the source text (else key) of the equation
  // of that name.
  C_CUString text = name;
  I_PrjStatAudioEquInfo* entry = FindEquationByName(name);
  // In mode 1 an entry whose name differs from the caller's is treated as not found, and `name`
  // itself is then parsed as the equation text.
  if (entry && mode == 1 && platform::CompareNoCase(entry->GetName(), info->GetName()) != 0)
    entry = nullptr;
  if (entry) text = *entry->GetReplaceName() ? entry->GetReplaceName() : entry->GetKey();

  // 2. Parse and check; the checker records each new resource. Thousands
  // of uses of the same equations within a build are answered by the
  // check their first use made (the manipulator's look-ups change
  // nothing).
  C_AudioEquChecker checker(m_hub);
  checker.SetCheckMemo(&SystematizedEquationChecks());
  C_SystematizerResInfoManipulator manipulator(m_hub);
  I_EquationItemList* list = nullptr;
  if (!checker.CheckEquation(m_owner, m_chipName.GetText(), text.GetText(), file, line, folders,
                             &manipulator, &list)) {
    // The list is released on this path as well, since the checker may have set it before it
    // failed; null is accepted.
    ReleaseList(list);
    return nullptr;
  }

  // 3. The equation's key.
  C_CUString key;
  if (entry) {
    if (IsFixed(entry) && file) entry->AddSourceRef(file, static_cast<uint32_t>(line));
    // The key stays the entry's own even when the parsed text was its source text: after
    // ReplaceEquation turned A into B, the items are those of B while the key is still A.
    key = entry->GetKey();
  } else if (!MakeEquationKey(list, text.GetText(), mode, file, line, key)) {
    ReleaseList(list);
    return nullptr;
  }

  // 4. Kind and forced flag; a fixed resource in state 1 forces the rest.
  bool forced = false;
  const int32_t kind = EquationKind(mode, info->GetProperty1(), &forced);
  const int32_t itemCount = list->GetCount();
  // A negative count would turn into a huge size, so it is raised to 0; the loops below then do
  // nothing.
  std::vector<S_ItemLookup> items(static_cast<size_t>(std::max(itemCount, 0)));
  // The answers an earlier use of the same names kept, while the hub
  // answers as it did then; else this use's own, kept when they hold.
  const uint64_t lookupCount = m_itemLookups ? LookupChangeCount() : 0;
  std::string names;
  std::shared_ptr<const C_ItemLookupMemo::Answers> kept;
  C_ItemLookupMemo::Answers found;
  if (lookupCount != 0) {
    names = NamesKey(list);
    kept = m_itemLookups->Recall(m_hub, lookupCount, names, items.size());
    // A filled `found` is also the sign that this use collects answers. It stays empty after a
    // hit, without a memo and for an equation without items.
    if (!kept) found.resize(items.size());
  }
  // The count is read anew each time, because recording one item can change the hub; the remaining
  // items then fall back to real look-ups.
  const auto keptHolds = [&] { return kept && LookupChangeCount() == lookupCount; };
  const auto lookUp = [&](int32_t i) {
    S_ItemLookup& item = items[static_cast<size_t>(i)];
    // The slot is reset because step 5 may look up the same item a second time.
    item.key.clear();
    item.typeCode = 0;
    item.entry = nullptr;
    if (keptHolds()) {
      // The entry is used without a null check because only answer sets with both pointers filled
      // for each item are kept at the end of step 5.
      item.entry = (*kept)[static_cast<size_t>(i)].byName;
      item.key = item.entry->GetKey();
      item.typeCode = item.entry->GetIndex();
    } else {
      ItemResourceKey(list->GetAt(i), item.key, &item.typeCode, &item.entry);
    }
    item.looked = true;
  };
  // Stops at the first forcing item and does not run at all when the mode forces. Items not
  // reached stay unmarked, which makes step 5 look them up.
  for (int32_t i = 0; !forced && i < itemCount; ++i) {
    lookUp(i);
    S_ItemLookup& item = items[static_cast<size_t>(i)];
    I_PrjStatResUIDInfo* main = MainPartOf(item.entry);
    if (main && IsFixed(item.entry) && main->GetValue1() == 1) forced = true;
  }
  // 5. Every item's resource gets this use and the kind rules. An item
  // found in step 4 keeps that answer while no resource has joined the hub
  // since: this step removes none and changes neither the key nor the type
  // code of one it finds, so only a new resource (an earlier item's) could
  // answer a look-up differently.
  const int32_t resourcesAtLookup = ResourceCount();
  for (int32_t i = 0; i < itemCount; ++i) {
    S_ItemLookup& item = items[static_cast<size_t>(i)];
    // Example: two items share a name that the hub lacks, and it holds 5 resources. The first item
    // adds the sixth, so the second asks again and finds it instead of using its stale miss.
    if (!item.looked || !item.entry || ResourceCount() != resourcesAtLookup) lookUp(i);
    if (keptHolds()) {
      // Hands over the address of this item's key, so the call below must pass that same text,
      // unchanged in between.
      m_keyGiven = S_KeyAnswer{item.key.GetText(), (*kept)[static_cast<size_t>(i)].byKey, lookupCount};
    }
    // Emptied so that a call that returns before its look-up does not leave the previous item's
    // answer to be taken for this one's.
    m_keyFound = S_KeyAnswer{};
    AddOrUpdateEquationResource(item.key.GetText(), file, line, kind, item.typeCode,
                                forced ? 1 : 0);
    // Withdrawn at once: the address points into `items`, which dies with this call, and another
    // key could later lie at the same place.
    m_keyGiven = S_KeyAnswer{};
    if (!found.empty()) {
      found[static_cast<size_t>(i)].byName = item.entry;
      found[static_cast<size_t>(i)].byKey =
          m_keyFound.key == item.key.GetText() ? m_keyFound.entry : nullptr;
    }
  }
  // Kept when every item's resource was there and no answer changed.
  if (!found.empty() && LookupChangeCount() == lookupCount &&
      std::all_of(found.begin(), found.end(), [](const S_ItemLookupAnswer& item) {
        // One missing pointer rejects the whole set, since a resource added during this use would
        // give another answer next time.
        return item.byName && item.byKey;
      })) {
    m_itemLookups->Keep(m_hub, lookupCount, names, std::move(found));
  }

  // 6. A new equation entry with its values.
  if (!entry) {
    // Reached when no equation was found by name; the key may still find one, which is then reused
    // under the rules of FindOrAddEquation.
    entry = FindOrAddEquation(key.GetText(), file, line, mode, mode == 1 ? info->GetName() : "");
    if (I_PrjStatResUIDInfo* main = MainPartOf(entry)) {
      // Size and count value both start as the number of items. In mode 1 a third property other
      // than -1 replaces the count value: three items and a property of 7 give size 3 and count
      // value 7.
      main->SetValue3(list->GetCount());
      main->SetValue4(list->GetCount());
      if (mode == 1) {
        entry->SetName(info->GetName());
        main->SetValue1(info->GetProperty1());
        if (info->GetProperty3() != -1) main->SetValue4(info->GetProperty3());
      }
    }
  }
  // 7, 8. The kind rule, and the result for the caller.
  if (I_PrjStatResUIDInfo* main = MainPartOf(entry)) {
    // Must come before the values are read back, so that the caller receives the state and fourth
    // value as the rule left them.
    ApplyEquationKind(entry, kind, forced);
    info->SetProperty1(main->GetValue1());
    info->SetProperty4(main->GetValue5());
    info->SetText(entry->GetKey());
    info->SetName(entry->GetName());
    // A null tag leaves the tag of an earlier use in place; an empty one erases it.
    if (tag) main->SetText(tag);
  }
  // 9. The list goes to the caller.
  HandOut(list, out);
  return entry;
}

I_PrjStatAudioEquInfo* C_ResSystematizer::ReplaceEquation(const char* name, const char* newText,
                                                          const char* oldFile, int32_t oldLine,
                                                          const char* newFile, int32_t newLine,
                                                          I_CUStringList* folders,
                                                          I_EquationItemList** out) {
  if (out) *out = nullptr;
  I_PrjStatAudioEquInfo* entry = FindEquationByName(name);
  if (!entry || !newText) return nullptr;
  // The text in use: a replacement done before left its text as the
  // entry's source text (the key keeps the first text), so the old
  // resources are those of the source text when there is one.
  const C_CUString oldText = *entry->GetReplaceName() ? entry->GetReplaceName() : entry->GetKey();

  C_AudioEquChecker checker(m_hub);
  C_DeleteResInfoManipulator oldUses(m_hub);
  I_EquationItemList* oldList = nullptr;
  // The result is stored instead of returning at once, so that the new text is checked too and
  // both texts can be reported in one call.
  const bool oldOk = checker.CheckEquation(m_owner, m_chipName.GetText(), oldText.GetText(),
                                           oldFile, oldLine, folders, &oldUses, &oldList) != 0;
  // The new uses are taken up before the old ones are dropped, so a failure can be undone by
  // removing new references only.
  C_ReplaceResInfoManipulator newUses(m_hub, newFile, newLine);
  I_EquationItemList* newList = nullptr;
  const bool newOk = checker.CheckEquation(m_owner, m_chipName.GetText(), newText, newFile,
                                           newLine, folders, &newUses, &newList) != 0;
  ReleaseList(oldList);
  if (!oldOk || !newOk) {
    if (!oldOk) Error(oldFile, oldLine, "Error! %s\tequation parsing fail.", oldText.GetText());
    if (!newOk) Error(newFile, newLine, "Error! %s\tequation parsing fail.", newText);
    // Take back the references the new text created; older ones stay.
    newUses.RemoveReferences(newFile, newLine);
    ReleaseList(newList);
    return nullptr;
  }
  // The old use goes. At the same position the pair is shared with the
  // new text, so the resources that the new text uses keep it.
  if (SamePosition(oldFile, oldLine, newFile, newLine))
    oldUses.RemoveUnusedReferences(oldFile, oldLine, &newUses.GetSeenList());
  else
    oldUses.RemoveReferences(oldFile, oldLine);
  const char* formatted = newList->FormatEquation();
  // Only the source text changes; key and name stay, so the equation is still found by its name.
  // After A+B is replaced by C, the key is still A+B and the next replacement takes C as its old
  // text.
  entry->SetReplaceName(formatted ? formatted : newText);
  HandOut(newList, out);
  return entry;
}

I_PrjStatAudioEquInfo* C_ResSystematizer::UpdateEquation(const char* oldText,
                                                         const char* newText, const char* file,
                                                         int32_t line, int32_t mode,
                                                         I_CUStringList* folders,
                                                         I_EquationItemList** out,
                                                         const char* tag) {
  if (out) *out = nullptr;
  if (!oldText || !newText || !ValidMode(mode)) {
    Error(file, line, "Error! %s\tequation parsing fail.", newText ? newText : "");
    return nullptr;
  }
  C_AudioEquChecker checker(m_hub);
  C_UpdateResInfoManipulator newUses(m_hub, file, line);
  C_DeleteResInfoManipulator oldUses(m_hub);
  I_EquationItemList* newList = nullptr;
  I_EquationItemList* oldList = nullptr;
  C_CUString oldKey, newKey;
  I_PrjStatAudioEquInfo* entry = nullptr;
  // The order matters: a key can be made only from a list that its check has filled, and the first
  // failure skips the rest. Lists not reached stay null, which ReleaseList accepts.
  bool ok = checker.CheckEquation(m_owner, m_chipName.GetText(), newText, file, line, folders,
                                  &newUses, &newList) &&
            checker.CheckEquation(m_owner, m_chipName.GetText(), oldText, file, line, folders,
                                  &oldUses, &oldList) &&
            MakeEquationKey(oldList, oldText, mode, file, line, oldKey) &&
            MakeEquationKey(newList, newText, mode, file, line, newKey);
  if (ok) {
    // Looked up by the old key, so this must come before SetKey below.
    entry = FindEquationByKey(oldKey.GetText());
    if (!entry) Error(file, line, "Error! %s\tequation not found.", oldKey.GetText());
    ok = entry != nullptr;
  }
  ReleaseList(oldList);
  if (!ok) {
    // Roll back: only the references this update created go.
    newUses.RemoveAddedReferences(file, line);
    ReleaseList(newList);
    return nullptr;
  }
  // The entry is given a new key instead of being replaced, so its name and state carry over.
  // ReplaceEquation, in contrast, leaves the key and changes the source text.
  entry->SetKey(newKey.GetText());
  // Changing A+B to B+C at one position takes that position from A only: B is in the new text's
  // seen list and keeps it.
  oldUses.RemoveUnusedReferences(file, line, &newUses.GetSeenList());
  if (tag) {
    if (I_PrjStatResUIDInfo* main = MainPartOf(entry)) main->SetText(tag);
  }
  HandOut(newList, out);
  return entry;
}

int32_t C_ResSystematizer::DeleteEquation(const char* text, const char* file, int32_t line,
                                          int32_t mode, I_CUStringList* folders,
                                          I_EquationItemList** out) {
  if (out) *out = nullptr;
  if (!text || !ValidMode(mode)) {
    Error(file, line, "Error! %s\tequation parsing fail.", text ? text : "");
    return 0;
  }
  C_AudioEquChecker checker(m_hub);
  C_DeleteResInfoManipulator uses(m_hub);
  I_EquationItemList* list = nullptr;
  C_CUString key;
  if (!checker.CheckEquation(m_owner, m_chipName.GetText(), text, file, line, folders, &uses,
                             &list) ||
      !MakeEquationKey(list, text, mode, file, line, key)) {
    ReleaseList(list);
    return 0;
  }
  // Asked before the two removals, so an unknown equation leaves the references as they are. A hit
  // also proves that the hub is not null, which the next call relies on.
  if (!FindEquationByKey(key.GetText())) {
    Error(file, line, "Error! %s\tequation not found.", key.GetText());
    ReleaseList(list);
    return 0;
  }
  m_hub->RemoveAudioEquInfoSourceRef(key.GetText(), file, line);
  // The equation's own use is gone by now; this drops the same position from the resources that
  // the check above went through.
  uses.RemoveReferences(file, line);
  HandOut(list, out);
  return 1;
}
