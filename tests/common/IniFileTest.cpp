// The ini file: the line grammar on a table of tricky inputs, round trips
// through Save, typed getters and setters, error codes and texts, path
// checks, enciphered files, and saves that fail part-way.
#include "common/CUIniFile.h"

#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "common/EncryptPC1.h"
#include "platform/MessageBox.h"

#include "ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The object's content as text: sections in order, keys sorted, deleted
// keys shown as "key (deleted)".
std::string Dump(C_CUIniFile& ini) {
  std::string out;
  for (int s = 0; s < ini.GetSectionCount(); ++s) {
    const std::string name = ini.GetSectionName(s);
    out += "[" + name + "]";
    std::map<std::string, std::string> keys;
    const int count = ini.GetKeyCount(name.c_str());
    for (int k = 0; k < count; ++k) {
      const char* key = ini.GetKeyName(name.c_str(), k);
      const IniKeyEntry* e = ini.FindKey(s, key);
      keys[key] = e && e->value ? e->value : "(deleted)";
    }
    for (const auto& [k, v] : keys) out += " " + k + "=" + v + ";";
  }
  return out;
}

std::string LoadDump(const ScratchFolder& dir, const std::string& text) {
  C_CUIniFile ini(dir.Write("t.ini", text).c_str());
  if (!ini.Load()) return "<load failed>";
  return Dump(ini);
}

struct GrammarCase {
  const char* what;
  std::string text;
  std::string dump;
};

TEST(IniGrammar, LinesBecomeSectionsAndKeys) {
  const std::string longValue(5000, 'v');
  const std::vector<GrammarCase> cases = {
      {"comment after value", "[Main]\nName = Voice ; spoken\nRate=8000\n",
       "[Main] Name=Voice; Rate=8000;"},
      {"brackets doubled", "[[Opt]]\nx=1\n", "[Opt] x=1;"},
      {"spaces inside brackets stay", "[ Opt ]\nx=1\n", "[ Opt ] x=1;"},
      {"key before any header", "A=1\n[S]\nB=2\n", "[] A=1;[S] B=2;"},
      {"line without equals", "[S]\nPath\n", "[S] =Path;"},
      {"repeated key keeps the last", "[S]\nK=1\nK=2\n", "[S] K=2;"},
      {"CRLF line ends", "[S]\r\nK = v\r\n\r\nL=w\r\n", "[S] K=v; L=w;"},
      {"no newline at the end", "[S]\nK=last", "[S] K=last;"},
      {"repeated section merges", "[S]\na=1\n[T]\n[s]\nb=2\n", "[S] a=1; b=2;[T]"},
      {"long line is one line", "[S]\nK=" + longValue + "\nL=2\n", "[S] K=" + longValue + "; L=2;"},
      {"blank and comment lines", "\n  \n; note\n[S]\n\t; x=1\nK=1\n", "[S] K=1;"},
      {"empty key", "[S]\n=v\n", "[S] =v;"},
      {"second equals is value", "[S]\nk = a=b\n", "[S] k=a=b;"},
      {"blanks around key and value", "[S]\n\t key \t=\t value \t\n", "[S] key=value;"},
      {"empty value", "[S]\nk=\n", "[S] k=;"},
      {"lone bracket is a key line", "[S]\n[\n", "[S] =[;"},
      {"only brackets", "[]\nk=1\n[]]\n", "[] k=1;"},
      {"inner NUL ends the line", "[S]\nk=ab\0cd\nl=2\n"s, "[S] k=ab; l=2;"},
      {"carriage return inside stays", "[S]\nk=a\rb\n", "[S] k=a\rb;"},
      {"empty file", "", ""},
  };
  ScratchFolder dir;
  for (const auto& c : cases) EXPECT_EQ(LoadDump(dir, c.text), c.dump) << c.what;
}

TEST(IniSave, WritesSectionsInOrderAndRoundTrips) {
  ScratchFolder dir;
  C_CUIniFile ini((dir / "out.ini").c_str());
  ini.SetString("Main", "Name", "Voice", 1, 0, 0);
  ini.AddSection("Empty");
  ini.SetInt("Last", "N", -5, 1);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ScratchFolder::Read(dir / "out.ini"), "[Main]\nName = Voice\n\n[Empty]\n[Last]\nN = -5\n\n");

  const std::vector<std::string> tricky = {
      "[Main]\nName = Voice ; spoken\nRate=8000\n",
      "A=1\n[S]\r\nK = v\r\n[s]\nb=2",
      "[S]\nK=" + std::string(70000, 'x') + "\n",
      "[ Opt ]\nPath\n=v\nk = a=b\n",
  };
  for (const std::string& text : tricky) {
    C_CUIniFile first(dir.Write("in.ini", text).c_str());
    ASSERT_TRUE(first.Load());
    first.SetFileName((dir / "saved.ini").c_str());
    ASSERT_TRUE(first.Save());
    C_CUIniFile second((dir / "saved.ini").c_str());
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(Dump(second), Dump(first)) << text.substr(0, 40);
  }
}

// A save writes the line ends that most lines of the file read had: a
// project file kept with CR LF ends keeps them through an edit.
TEST(IniSave, KeepsTheLineEndsOfTheFileRead) {
  ScratchFolder dir;
  const struct {
    const char* what;
    std::string text;
    const char* end;
  } cases[] = {
      {"CR LF", "[Main]\r\nName = Voice\r\n\r\n[Last]\r\nN = 1\r\n\r\n", "\r\n"},
      {"LF", "[Main]\nName = Voice\n\n[Last]\nN = 1\n\n", "\n"},
      {"mostly CR LF", "[Main]\r\nName = Voice\n[Last]\r\nN = 1", "\r\n"},
      {"mostly LF", "[Main]\r\nName = Voice\n[Last]\nN = 1", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    C_CUIniFile ini(dir.Write("in.ini", c.text).c_str());
    ASSERT_TRUE(ini.Load());
    ini.SetInt("Last", "N", 2, 1);
    ASSERT_TRUE(ini.Save());
    const std::string end = c.end;
    EXPECT_EQ(ScratchFolder::Read(dir / "in.ini"),
              "[Main]" + end + "Name = Voice" + end + end + "[Last]" + end + "N = 2" + end + end);
  }
}

TEST(IniSave, ManyKeysInOneSectionAllComeBack) {
  // Past 65,535 keys: the key count must not wrap.
  ScratchFolder dir;
  C_CUIniFile ini((dir / "big.ini").c_str());
  const int n = 70000;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(ini.SetInt("S", ("K" + std::to_string(i)).c_str(), i, 1), 1);
  }
  EXPECT_EQ(ini.GetKeyCount("S"), n);
  ASSERT_TRUE(ini.Save());
  C_CUIniFile back((dir / "big.ini").c_str());
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetKeyCount("S"), n);
  for (int i = 0; i < n; i += 997) EXPECT_EQ(back.GetInt("S", ("K" + std::to_string(i)).c_str(), -1), i);
  // GetKeyName lists every key once, in table order.
  std::map<std::string, int> seen;
  for (int i = 0; i < n; ++i) ++seen[back.GetKeyName("S", i)];
  EXPECT_EQ(seen.size(), size_t(n));
  EXPECT_EQ(back.GetKeyName("S", n), nullptr);
  EXPECT_EQ(back.GetKeyName("S", -1), nullptr);
}

// Save and GetKeyName list a section's keys in the walk order of the
// 1000-bucket lookup2 table (by bucket, newest first within one), also
// after that table would have doubled twice and with keys that differ only
// in letter case; a key added after a walk takes its place in the next.
TEST(IniSave, KeyOrderIsTheWalkOfTheSectionHashTable) {
  ScratchFolder dir;
  std::string text = "[S]\n";
  std::vector<std::string> keys;
  for (int i = 0; i < 4200; ++i) {
    keys.push_back("Key" + std::to_string(i));
    if (i % 100 == 0) keys.push_back("KEY" + std::to_string(i));
  }
  for (const std::string& key : keys) text += key + "=1\n";
  C_CUIniFile ini(dir.Write("order.ini", text).c_str());
  ASSERT_TRUE(ini.Load());

  auto reference = [](const std::vector<std::string>& names, size_t count) {
    C_IniSymbolTab table(1000, 2, DeleteIniKeyEntry);
    for (size_t i = 0; i < count; ++i) table.Insert(NewIniKeyEntry(names[i].c_str(), "1"));
    std::vector<std::string> order;
    for (void* r = table.GetFirst(); r; r = table.GetNext()) {
      order.push_back(static_cast<IniKeyEntry*>(r)->key);
    }
    return order;
  };
  auto listed = [&ini]() {
    std::vector<std::string> order;
    for (int i = 0; const char* key = ini.GetKeyName("S", i); ++i) order.push_back(key);
    return order;
  };
  // Below the first doubling, then past both.
  C_CUIniFile small(dir.Write("small.ini", text.substr(0, text.find("Key2000="))).c_str());
  ASSERT_TRUE(small.Load());
  std::vector<std::string> smallOrder;
  for (int i = 0; const char* key = small.GetKeyName("S", i); ++i) smallOrder.push_back(key);
  EXPECT_EQ(smallOrder, reference(keys, smallOrder.size()));
  EXPECT_EQ(listed(), reference(keys, keys.size()));

  keys.push_back("Added");
  ASSERT_EQ(ini.SetString("S", "Added", "1", 1, 0, 0), 1);
  const std::vector<std::string> expected = reference(keys, keys.size());
  EXPECT_EQ(listed(), expected);
  ini.SetFileName((dir / "saved.ini").c_str());
  ASSERT_TRUE(ini.Save());
  std::string saved = "[S]\n";
  for (const std::string& key : expected) saved += key + " = 1\n";
  EXPECT_EQ(ScratchFolder::Read(dir / "saved.ini"), saved + "\n");

  // In the order they were stored, a deleted key too.
  ASSERT_EQ(ini.DeleteKey("S", "Key7"), 1);
  std::vector<std::string> stored = {"before"};
  EXPECT_EQ(ini.AppendKeyNames("S", stored), static_cast<int>(keys.size()));
  keys.insert(keys.begin(), "before");
  EXPECT_EQ(stored, keys);
  EXPECT_EQ(ini.AppendKeyNames("None", stored), -1);
}

// A section asked for again is found where it is now, after a section
// before it went, and in any spelling.
TEST(IniKeys, SectionsAreFoundAgainAfterADeletion) {
  C_CUIniFile ini;
  for (const char* name : {"A", "B", "C"}) ini.SetString(name, "k", name, 1, 0, 0);
  EXPECT_EQ(ini.FindSection("C"), 2);
  EXPECT_EQ(ini.DeleteSection("a"), 1);
  EXPECT_EQ(ini.FindSection("C"), 1);
  EXPECT_STREQ(ini.GetString("c", "k", 0, 0), "C");
  EXPECT_EQ(ini.DeleteSection("C"), 1);
  EXPECT_EQ(ini.FindSection("C"), -1);
  EXPECT_EQ(ini.GetErrorCode(), INI_SECTION_NOT_FOUND);
  EXPECT_EQ(ini.FindSection("B"), 0);
  EXPECT_EQ(ini.GetErrorCode(), INI_NO_ERROR);
}

TEST(IniKeys, LookupsIgnoreLetterCase) {
  ScratchFolder dir;
  C_CUIniFile ini(dir.Write("c.ini", "[MAIN]\nSampleRate=8000\n").c_str());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.FindSection("main"), 0);
  EXPECT_STREQ(ini.GetString("Main", "samplerate", 0, 0), "8000");
  EXPECT_EQ(ini.SetString("main", "SAMPLERATE", "16000", 0, 0, 0), 1);
  EXPECT_EQ(ini.GetKeyCount("Main"), 1);
  EXPECT_EQ(ini.GetInt("main", "SampleRate", 0), 16000);
}

// Keys that differ only in letter case are two keys: each keeps its value
// through a load and a save, a lookup prefers the key written exactly so,
// and a key written in a third way finds the first of them. Sections stay
// one section whatever the case of their headers.
TEST(IniKeys, KeysDifferingOnlyInCaseAreKeptApart) {
  ScratchFolder dir;
  const std::string path =
      dir.Write("k.ini", "[Main]\nName = first\nNAME = second\n[MAIN]\nname = third\nName = again\n");
  C_CUIniFile ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetSectionCount(), 1);
  EXPECT_EQ(ini.GetKeyCount("main"), 3);
  const struct {
    const char* key;
    const char* value;
  } lookups[] = {{"Name", "again"}, {"NAME", "second"}, {"name", "third"}, {"nAME", "again"}};
  for (const auto& l : lookups) EXPECT_STREQ(ini.GetString("Main", l.key, 0, 0), l.value) << l.key;

  // A write to an existing key takes the same key as a lookup; a key of no
  // case yet is added.
  EXPECT_EQ(ini.SetString("Main", "NAME", "2nd", 0, 0, 0), 1);
  EXPECT_EQ(ini.SetString("Main", "nAmE", "1st", 0, 0, 0), 1);
  EXPECT_EQ(ini.GetKeyCount("Main"), 3);
  EXPECT_EQ(Dump(ini), "[Main] NAME=2nd; Name=1st; name=third;");

  ASSERT_TRUE(ini.Save());
  std::string saved = ScratchFolder::Read(path);
  for (const char* line : {"NAME = 2nd\n", "Name = 1st\n", "name = third\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
  }
  C_CUIniFile back(path.c_str());
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(Dump(back), Dump(ini));
  EXPECT_EQ(back.DeleteKey("MAIN", "name"), 1);
  EXPECT_STREQ(back.GetString("Main", "NAME", 0, 0), "2nd");
  EXPECT_STREQ(back.GetString("Main", "name", 0, 0), "");
}

// Many spellings of a few keys in one section, so that the index finding
// keys without regard to case grows several times with long runs of keys
// of one folded text: a spelling not stored still finds the first stored.
TEST(IniKeys, FirstStoredSpellingIsFoundAfterGrowth) {
  ScratchFolder dir;
  const std::vector<std::string> words = {"abcdef", "ghijkl", "mnopqr", "stuvwx"};
  // Spelling m of a word: letter i upper case when bit i of m is set. All
  // but the last (all upper case) are stored, the words interleaved.
  auto spelling = [](std::string word, int m) {
    for (size_t i = 0; i < word.size(); ++i) {
      if (m & (1 << i)) word[i] = static_cast<char>(word[i] - 'a' + 'A');
    }
    return word;
  };
  std::string text = "[S]\n";
  for (int m = 0; m < 63; ++m) {
    for (size_t w = 0; w < words.size(); ++w) {
      text += spelling(words[w], m) + " = " + std::to_string(w) + "." + std::to_string(m) + "\n";
    }
  }
  C_CUIniFile ini(dir.Write("g.ini", text).c_str());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetKeyCount("S"), 4 * 63);
  auto get = [&](const std::string& key) {
    const char* value = ini.GetString("S", key.c_str(), 0, 0);
    return std::string(value ? value : "<missing>");
  };
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string first = std::to_string(w) + ".0";
    EXPECT_EQ(get(spelling(words[w], 63)), first) << words[w];
    const std::string own = std::to_string(w) + ".37";
    EXPECT_EQ(get(spelling(words[w], 37)), own) << words[w];
  }
}

TEST(IniGetters, NumbersAsTheRuntimeReadsThem) {
  ScratchFolder dir;
  C_CUIniFile ini(dir.Write("n.ini",
                            "[N]\nhex=0x10\nmixed= 12abc\nneg=-7\nplus=+3\nnone=abc\nbig=99999999999\n"
                            "f1=1.5\nf2= -2.5e3x\nf3=.25\nfbad=e5\n")
                      .c_str());
  ASSERT_TRUE(ini.Load());
  const std::vector<std::pair<const char*, int32_t>> ints = {
      {"hex", 0}, {"mixed", 12}, {"neg", -7}, {"plus", 3}, {"none", 0}, {"big", INT32_MAX}};
  for (auto [key, value] : ints) EXPECT_EQ(ini.GetInt("N", key, 77), value) << key;
  EXPECT_EQ(ini.GetInt("N", "missing", 77), 77);
  EXPECT_EQ(ini.GetInt("Missing", "hex", 78), 78);
  EXPECT_DOUBLE_EQ(ini.GetFloat("N", "f1", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.GetFloat("N", "f2", 0), -2500);
  EXPECT_DOUBLE_EQ(ini.GetFloat("N", "f3", 0), 0.25);
  EXPECT_DOUBLE_EQ(ini.GetFloat("N", "fbad", 9), 0);
  EXPECT_DOUBLE_EQ(ini.GetFloat("N", "missing", 9.5), 9.5);
  ASSERT_EQ(ini.SetFloat("N", "w", 1234.5, 1), 1);
  EXPECT_STREQ(ini.GetString("N", "w", 0, 0), "1.234500e+03");
  EXPECT_DOUBLE_EQ(ini.GetFloat("N", "w", 0), 1234.5);
  ini.SetFloat("N", "tiny", -3e-7, 1);
  EXPECT_STREQ(ini.GetString("N", "tiny", 0, 0), "-3.000000e-07");
}

TEST(IniSetters, CreateFlagAndDeletedKeys) {
  ScratchFolder dir;
  C_CUIniFile ini((dir / "s.ini").c_str());
  EXPECT_EQ(ini.SetString("S", "k", "v", 0, 0, 0), 0);
  EXPECT_EQ(ini.GetSectionCount(), 0);
  EXPECT_EQ(ini.SetString("S", "k", "v", 1, 0, 0), 1);
  EXPECT_EQ(ini.SetString("S", "other", "v", 0, 0, 0), 0);
  EXPECT_EQ(ini.SetString("S", "k", nullptr, 0, 0, 0), 1);
  EXPECT_STREQ(ini.GetString("S", "k", 0, 0), "");
  ini.SetString("S", "gone", "x", 1, 0, 0);
  EXPECT_EQ(ini.DeleteKey("S", "gone"), 1);
  EXPECT_STREQ(ini.GetString("S", "gone", 0, 0), "");
  EXPECT_EQ(ini.GetKeyCount("S"), 2);  // still counted and listed
  EXPECT_EQ(ini.DeleteKey("S", "never"), 0);
  EXPECT_EQ(ini.GetErrorCode(), INI_KEY_NOT_FOUND);
  EXPECT_EQ(ini.DeleteKey("T", "k"), 0);
  EXPECT_EQ(ini.GetErrorCode(), INI_SECTION_NOT_FOUND);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ScratchFolder::Read(dir / "s.ini"), "[S]\nk = \n\n");
  EXPECT_EQ(ini.DeleteSection("s"), 1);
  EXPECT_EQ(ini.DeleteSection("s"), 0);
  EXPECT_EQ(ini.GetSectionCount(), 0);
}

TEST(IniLists, ShrinkingAListReadsBackAtItsNewLength) {
  ScratchFolder dir;
  C_CUIniFile ini(dir.Write("l.ini", "[L]\nList1=a\nList2=b\nList3=c\nList4=d\nList5=e\nOther=x\n").c_str());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetStringList("L", "List", 0, 0)->GetCount(), 5);
  C_CUStringList three;
  for (const char* t : {"one", "two", "three"}) three.Add(t);
  ASSERT_EQ(ini.SetStringList("L", "List", &three, 1, 0, 0), 1);
  I_CUStringList* back = ini.GetStringList("L", "List", 0, 0);
  ASSERT_EQ(back->GetCount(), 3);
  EXPECT_STREQ(back->GetAt(2), "three");
  EXPECT_STREQ(ini.GetString("L", "List4", 0, 0), "");
  // Grow again past the deleted entries.
  C_CUStringList four(&three);
  four.Add("four");
  ini.SetStringList("L", "List", &four, 1, 0, 0);
  EXPECT_EQ(ini.GetStringList("L", "List", 0, 0)->GetCount(), 4);
  ASSERT_TRUE(ini.Save());
  C_CUIniFile saved((dir / "l.ini").c_str());
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.GetStringList("L", "List", 0, 0)->GetCount(), 4);
  EXPECT_EQ(saved.GetKeyCount("L"), 5);  // List1-4 and Other; List5 was not saved
  EXPECT_EQ(ini.GetStringList("Nope", "List", 0, 0)->GetCount(), 0);
}

TEST(IniErrors, CodesAndTexts) {
  ScratchFolder dir;
  const std::string path = dir.Write("e.ini", "[Main]\nk=v\n");
  C_CUIniFile ini(path.c_str());
  EXPECT_STREQ(ini.GetErrorText(), "No error.");
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetString("Other", "k", 0, 0), nullptr);
  EXPECT_EQ(ini.GetErrorCode(), 1);
  EXPECT_EQ(ini.GetErrorText(), "Unable to locate specified section [Other]\nin file '" + path + "'");
  EXPECT_EQ(ini.GetString("Main", "x", 0, 0), nullptr);
  EXPECT_EQ(ini.GetErrorText(),
            "Unable to locate specified label 'x' of section [Main]\nin file '" + path + "'");
  EXPECT_EQ(ini.FindKey(4, "k"), nullptr);
  EXPECT_EQ(ini.GetErrorText(), "Unable to locate specified section [Section Index(4)]\nin file '" + path + "'");
  // A peek finds what FindKey finds and leaves the last error as it was.
  ASSERT_NE(ini.PeekKey(0, "K"), nullptr);
  EXPECT_STREQ(ini.PeekKey(0, "K")->value, "v");
  EXPECT_EQ(ini.PeekKey(0, "x"), nullptr);
  EXPECT_EQ(ini.PeekKey(4, "k"), nullptr);
  const int chain[] = {4, 0};
  ASSERT_NE(ini.PeekKeyAlong(chain, 2, "k"), nullptr);
  EXPECT_STREQ(ini.PeekKeyAlong(chain, 2, "k")->value, "v");
  EXPECT_EQ(ini.PeekKeyAlong(chain, 2, "x"), nullptr);
  EXPECT_EQ(ini.PeekKeyAlong(chain, 1, "k"), nullptr);
  EXPECT_EQ(ini.GetErrorText(), "Unable to locate specified section [Section Index(4)]\nin file '" + path + "'");
  EXPECT_NE(ini.GetString("Main", "k", 0, 0), nullptr);
  EXPECT_STREQ(ini.GetErrorText(), "No error.");

  C_CUIniFile missing((dir / "missing.ini").c_str());
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.GetErrorCode(), INI_CANNOT_OPEN);
  EXPECT_STREQ(missing.GetErrorText(), "Unable to open ini file!!");
  C_CUIniFile folder(dir.Path().c_str());
  EXPECT_FALSE(folder.Load());
  EXPECT_EQ(folder.GetErrorCode(), INI_CANNOT_OPEN);
  // A failed load keeps what the object held.
  ini.SetFileName((dir / "missing.ini").c_str());
  EXPECT_FALSE(ini.Load());
  EXPECT_STREQ(ini.GetString("Main", "k", 0, 0), "v");
}

// Records every message box.
class IniBoxRecorder {
public:
  IniBoxRecorder() {
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& r) {
      boxes.push_back(r.caption + "|" + r.text);
      return platform::IDOK;
    });
  }
  ~IniBoxRecorder() { platform::SetMessageBoxAnswerer(nullptr); }
  std::vector<std::string> boxes;
};

TEST(IniErrors, ReportedTextIsNeverAFormat) {
  ScratchFolder dir;
  const std::string path = dir.Write("p.ini", "[A%s%n%d]\nk=v\n");
  C_CUIniFile ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  IniBoxRecorder rec;
  EXPECT_EQ(ini.GetString("A%s%n%d", "%s%s%s%n", 0, REPORT_MSGBOX), nullptr);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0], "Error|Unable to locate specified label '%s%s%s%n' of section [A%s%n%d]\nin file '" +
                              path + "'");
  EXPECT_EQ(ini.GetString("A%s%n%d", "%s", 0, REPORT_SILENT), nullptr);
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST(IniPaths, CheckKindsResolveAgainstTheIniFolder) {
  ScratchFolder dir;
  platform::CreateDirectory(dir / "sub");
  dir.Write("sub/real.wav", "x");
  const std::string path = dir.Write(
      "p.ini",
      "[P]\nrel=sub\\real.wav\nboth=nothere.wav, " + (dir / "sub/real.wav") +
          "\nbad=nothere.wav,alsonot.wav\nfolder=sub\nnofolder=nosub\n"
          "List1=sub/real.wav\nList2=gone.wav\nList3=sub/real.wav\n");
  C_CUIniFile ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  IniBoxRecorder rec;
  EXPECT_STREQ(ini.GetString("P", "rel", CHECK_FILE_STRICT, 0), (dir.Path() + "sub\\real.wav").c_str());
  EXPECT_STREQ(ini.GetString("P", "both", CHECK_FILE_STRICT, 0), (dir / "sub/real.wav").c_str());
  EXPECT_EQ(ini.GetString("P", "bad", CHECK_FILE_STRICT, 0), nullptr);
  EXPECT_EQ(ini.GetErrorCode(), INI_NOT_A_FILE);
  EXPECT_EQ(ini.GetErrorText(),
            "Key value is not an existing file: '" + path + ":[P][bad]=" + dir.Path() + "alsonot.wav'");
  // Kind 3 accepts the failing value (resolved) after reporting it.
  EXPECT_STREQ(ini.GetString("P", "bad", CHECK_FILE, 0), (dir.Path() + "alsonot.wav").c_str());
  EXPECT_STREQ(ini.GetString("P", "folder", CHECK_FOLDER_STRICT, 0), (dir.Path() + "sub").c_str());
  EXPECT_EQ(ini.GetString("P", "nofolder", CHECK_FOLDER_STRICT, 0), nullptr);
  EXPECT_EQ(ini.GetErrorCode(), INI_NOT_A_FOLDER);
  EXPECT_STREQ(ini.GetString("P", "rel", CHECK_ABSOLUTE, 0), (dir.Path() + "sub\\real.wav").c_str());
  EXPECT_TRUE(rec.boxes.empty());
  // A list skips (and reports) a failing entry and goes on.
  I_CUStringList* list = ini.GetStringList("P", "List", CHECK_FILE_STRICT, REPORT_MSGBOX);
  ASSERT_EQ(list->GetCount(), 2);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_NE(rec.boxes[0].find("Key value is not an existing file"), std::string::npos);
  // Relative storing: "relative,as passed".
  ASSERT_EQ(ini.SetString("P", "stored", (dir / "sub/real.wav").c_str(), 1, 1, 0), 1);
  EXPECT_STREQ(ini.GetString("P", "stored", 0, 0), ("sub/real.wav," + (dir / "sub/real.wav")).c_str());
  EXPECT_STREQ(ini.GetString("P", "stored", CHECK_FILE_STRICT, 0), (dir / "sub/real.wav").c_str());
}

TEST(IniSaveFailure, KeepsThePreviousFile) {
  ScratchFolder dir;
  const std::string path = dir.Write("keep.ini", "[Old]\nk = v\n\n");
  C_CUIniFile ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  for (int i = 0; i < 500; ++i) ini.SetInt("New", ("K" + std::to_string(i)).c_str(), i, 1);
  const std::vector<platform::FileFaults> faults = {
      {0, false, false, ""}, {100, false, false, ""}, {-1, true, false, ""}, {-1, false, true, ""}};
  for (const auto& f : faults) {
    ScopedFileFaults scoped(f);
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ini.GetErrorCode(), INI_CANNOT_WRITE);
    EXPECT_STREQ(ini.GetErrorText(), "Unable to write ini file!!");
  }
  EXPECT_EQ(ScratchFolder::Read(path), "[Old]\nk = v\n\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"keep.ini"});
  C_CUIniFile nowhere((dir / "no/such/folder/x.ini").c_str());
  nowhere.SetInt("S", "k", 1, 1);
  EXPECT_FALSE(nowhere.Save());
  EXPECT_EQ(nowhere.GetErrorCode(), INI_CANNOT_OPEN);
  EXPECT_STREQ(nowhere.GetErrorText(), "Unable to open ini file!!");
  ASSERT_TRUE(ini.Save());
  EXPECT_NE(ScratchFolder::Read(path).find("K499 = 499"), std::string::npos);
}

// Points the system's temporary folder at a scratch folder for one test.
class ScopedTempDir {
public:
  explicit ScopedTempDir(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTempDir() {
    if (had_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

private:
  std::string old_;
  bool had_ = false;
};

TEST(IniEnciphered, ReadsThroughATemporaryCopyAndNeverSaves) {
  ScratchFolder dir, temp;
  ScopedTempDir useTemp(temp.Path());
  // The committed fixture was enciphered with the pass phrase (WENC layout).
  const std::string fixture = std::string(va::test::FixturesDir()) + "ini/Enciphered.cfg";
  C_CUIniFile ini(fixture.c_str());
  ASSERT_TRUE(ini.Load()) << ini.GetErrorText();
  EXPECT_TRUE(ini.IsDecipheredCopy());
  EXPECT_STREQ(ini.GetString("Chip", "Name", 0, 0), "R720D");
  EXPECT_EQ(ini.GetInt("Chip", "RomSize", 0), 65536);
  EXPECT_TRUE(temp.List().empty());  // the copy is gone
  const std::string before = ScratchFolder::Read(fixture);
  ini.SetInt("Chip", "RomSize", 1, 1);
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ(ScratchFolder::Read(fixture), before);

  // A stored name that would collide with a file in the temporary folder,
  // or climb out of it, changes nothing there.
  temp.Write("victim.ini", "keep");
  C_EncryptNewPC1 enc;
  const std::string plain = dir.Write("victim.ini", "[S]\nk=v\n");
  ASSERT_EQ(enc.EncryptFile(plain.c_str(), (dir / "sealed.cfg").c_str(), C_CUIniFile::kPassPhrase, nullptr), 0);
  C_CUIniFile sealed((dir / "sealed.cfg").c_str());
  ASSERT_TRUE(sealed.Load());
  EXPECT_STREQ(sealed.GetString("S", "k", 0, 0), "v");
  EXPECT_EQ(temp.List(), std::vector<std::string>{"victim.ini"});
  EXPECT_EQ(ScratchFolder::Read(temp / "victim.ini"), "keep");

  // Another pass phrase: loading fails and leaves nothing behind.
  ASSERT_EQ(enc.EncryptFile(plain.c_str(), (dir / "other.cfg").c_str(), "NOTTHIS1", nullptr), 0);
  C_CUIniFile other((dir / "other.cfg").c_str());
  EXPECT_FALSE(other.Load());
  EXPECT_EQ(other.GetErrorCode(), INI_CANNOT_OPEN);
  EXPECT_EQ(temp.List(), std::vector<std::string>{"victim.ini"});
}

}  // namespace
