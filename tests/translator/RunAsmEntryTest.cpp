// The entry's own decisions: enciphered sources are copied, not translated;
// a block with unterminated texts is refused; a completed run hands back
// its lists and leaves the defined names in the temporary folder.
#include "ScriptFixture.h"
#include "TranslatorFixture.h"

#include "common/EncryptPC1.h"
#include "support/TestPaths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the translator's entry on small scripts written to a scratch folder and checks its return
// value, the lines sent to the message window, the .APP file beside the source and the lists left
// in the block. Most tests go through the fixture's Translate; those that need a damaged block,
// another application object or a module of their own call RunAsmWith directly. Block,
// application, context and window belong to the fixture, so settings made on them last from one
// run to the next within a test. Tests that check messages over several runs therefore clear the
// window's lines in between.
class RunAsmEntryTest : public TranslatorTest {
 protected:
  // An enciphered copy of a plain script, in the "WENC" layout.
  std::string Encipher(const std::string& name, const std::string& text) {
    // The cipher works from file to file, so the plain text needs a file of its own, under a name
    // that differs from the enciphered source.
    const std::string plain = Write(name + ".plain", text);
    const std::string path = dir.Path() + name;
    C_EncryptNewPC1 cipher;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a method that returns a string.
    EXPECT_EQ(cipher.EncryptFile(plain.c_str(), path.c_str(), "pass", nullptr), kEncryptOk);
    return path;
  }
};

TEST_F(RunAsmEntryTest, AnEncipheredSourceIsCopiedByteForByte) {
  const std::string source = Encipher("secret.cw", "STMT hidden\n");
  const std::string object = dir.Path() + "out/secret.oc";
  // The copy needs the folder to be there already; the next test shows that it fails without it.
  platform::CreateDirectories(dir.Path() + "out");
  std::strcpy(block.objectPath, object.c_str());
  EXPECT_EQ(Translate(source), 1);
  EXPECT_EQ(Read(object), Read(source));
  // No .APP file, no messages and null lists together show that the source was passed over by the
  // translator. After a translated run the lists are strings, at least empty ones.
  EXPECT_FALSE(platform::FileExists(source + ".APP"));
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(block.includeList, nullptr);
  EXPECT_EQ(block.dependencyList, nullptr);
}

TEST_F(RunAsmEntryTest, AFailedCopyOfAnEncipheredSourceIsReported) {
  const std::string source = Encipher("secret.cw", "STMT hidden\n");
  // The parent folders are missing, so the target cannot be opened for writing.
  const std::string object = dir.Path() + "no/such/folder/secret.oc";
  std::strcpy(block.objectPath, object.c_str());
  EXPECT_EQ(Translate(source), 0);
  EXPECT_EQ(Messages(), Lines{"3 secret.cw(0) Error: file copy error! [" + object + "]"});

  // Without an object path there is nowhere to copy to.
  window.lines.clear();
  // A terminator in the first byte makes the path empty, and the message then shows empty
  // brackets.
  block.objectPath[0] = '\0';
  EXPECT_EQ(Translate(source), 0);
  EXPECT_EQ(Messages(), Lines{"3 secret.cw(0) Error: file copy error! []"});
}

TEST_F(RunAsmEntryTest, OnlyAReadableCipherHeaderMakesASourceEnciphered) {
  // Starts with the tag but carries no header: an ordinary script.
  const std::string script = Write("tagged.cw", "WENC is a word here\n");
  // The object path is valid on purpose: a source wrongly taken for enciphered would be copied
  // there, and the last check would see the file.
  std::strcpy(block.objectPath, (dir.Path() + "tagged.oc").c_str());
  EXPECT_EQ(Translate(script), 1);
  // The line is no known statement, so it comes out unchanged, followed by the trailers.
  EXPECT_EQ(Read(script + ".APP"), std::string("WENC is a word here\n") + kTrailers);
  EXPECT_FALSE(platform::FileExists(dir.Path() + "tagged.oc"));
}

TEST_F(RunAsmEntryTest, UnterminatedTextsInTheBlockAreRefused) {
  const std::string script = Write("main.cw", "STMT a\n");
  // The field pointers lead into the live block, so writing through them changes what the next run
  // is given.
  struct Case {
    char* field;
    size_t size;
    const char* text;
  } const cases[] = {
      {block.chipName, sizeof block.chipName, "Error: chip name too long!"},
      {block.objectPath, sizeof block.objectPath, "Error: object path too long!"},
  };
  // A valid source path leaves the field under test as the one thing to refuse.
  std::strcpy(block.sourcePath, script.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window.lines.clear();
    // Takes all c.size bytes, those after the terminator too, so that the field can be put back
    // exactly before the next case.
    std::string saved(c.field, c.size);
    // Fills the field to its last byte and leaves no terminator. A plain strlen on it would run on
    // into the rest of the block, so the check has to be bounded by the field size.
    std::memset(c.field, 'A', c.size);
    EXPECT_EQ(RunAsmWith(app, &block, nullptr), 0);
    std::memcpy(c.field, saved.data(), c.size);
    ASSERT_EQ(window.lines.size(), 1u);
    EXPECT_EQ(window.lines[0].text, c.text);
  }
  window.lines.clear();
  // Comes last because the source path is not restored; the script's name is still at hand in its
  // own string for the check below.
  std::memset(block.sourcePath, 'A', sizeof block.sourcePath);
  EXPECT_EQ(RunAsmWith(app, &block, nullptr), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text, "Error: source path too long!");
  // Covers all the refused runs above: none of them got as far as writing output.
  EXPECT_FALSE(platform::FileExists(script + ".APP"));
  // A null block is refused with 0 as well.
  EXPECT_EQ(RunAsmWith(app, nullptr, nullptr), 0);
}

TEST_F(RunAsmEntryTest, ARunWithFailedStatementsStillWritesEverything) {
  const std::string inc = Write("inc/x.inc", "STMT x\n");
  SetSearchFolders(dir.Path() + "inc");
  const std::string script = Write("main.cw", "ERROR bad\nINCLUDE x.inc\nSTMT tail\n");
  // One failed statement makes the result 0, but the run goes on to the end of the script.
  EXPECT_EQ(Translate(script), 0);
  // The ERROR line leaves nothing in the output, while the two lines after it are translated as
  // usual. The INCLUDE line now names the translated include by its full path.
  EXPECT_EQ(Read(script + ".APP"),
            "\tINCLUDE\t\"" + inc + ".APP\"\n\tSTMT\ttail\n" + kTrailers);
  // Must stop the test on null, because building a std::string from a null pointer is undefined.
  ASSERT_NE(block.includeList, nullptr);
  EXPECT_EQ(std::string(block.includeList), inc);
  EXPECT_STREQ(block.dependencyList, "");

  // The next run starts its lists afresh.
  const std::string plain = Write("plain.cw", "STMT p\n");
  // This script includes nothing, so a list carried over from the first run would show up here as
  // the path of x.inc.
  EXPECT_EQ(Translate(plain), 1);
  EXPECT_STREQ(block.includeList, "");
}

// The record lies in the user's own folder of the temporary folder (mode
// 0700), not in the shared folder itself, where anyone may put a link under
// the fixed name first; a link in its place inside is replaced, never
// written through.
TEST_F(RunAsmEntryTest, DefinedNamesAreLeftInTheTemporaryFolder) {
  const char* saved = std::getenv("TMPDIR");
  // Copied at once, since setenv may invalidate the pointer that getenv returned. Afterwards the
  // pointer itself serves merely to tell whether the variable was set.
  const std::string savedText = saved ? saved : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  const std::string victim = Write("victim.txt", "keep\n");
  const std::string own = dir.Path() + "va-" + std::to_string(geteuid()) + "/";
  SetDefines("zeta,Alpha");
  // Names come from three places: the block's defines, an equ line and a label.
  TranslateText("Mid equ 1\nLOOP: STMT a\n");
  const std::string dump = Read(own + "aa.label");
  struct stat st {};
  const bool folderThere = lstat(own.c_str(), &st) == 0;
  // The first run left a real file under this name, and symlink fails when the name is taken.
  unlink((own + "aa.label").c_str());
  const bool planted = symlink(victim.c_str(), (own + "aa.label").c_str()) == 0;
  // This run finds the link in place of its record. It drops Mid and LOOP, so its output cannot be
  // mistaken for that of the first run.
  TranslateText("Other equ 2\n");
  const std::string second = Read(own + "aa.label");
  struct stat label {};
  // lstat looks at the link itself; stat would follow it and report on the victim file.
  const bool labelIsLink = lstat((own + "aa.label").c_str(), &label) == 0 && S_ISLNK(label.st_mode);
  // The environment belongs to the whole process, so it is put back before the first assertion. A
  // failing ASSERT leaves the test at once and would otherwise hand the scratch folder on to later
  // tests as TMPDIR.
  if (saved) {
    setenv("TMPDIR", savedText.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  // Names are put in upper case and sorted, one to a line: "zeta,Alpha" with Mid and LOOP gives
  // ALPHA, LOOP, MID, ZETA.
  EXPECT_EQ(dump, "ALPHA\nLOOP\nMID\nZETA\n");
  ASSERT_TRUE(folderThere);
  // Without the planted link the checks on the victim file and on the replaced link would pass
  // without proving anything.
  ASSERT_TRUE(planted);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(platform::PathFileExists(dir.Path() + "aa.label"));
  EXPECT_FALSE(labelIsLink);
  EXPECT_EQ(second, "ALPHA\nOTHER\nZETA\n");
  EXPECT_EQ(Read(victim), "keep\n");
}

TEST_F(RunAsmEntryTest, TrailersAndTheDependencyListCollectWhatTheWholeRunMet) {
  // The include holds nothing but an audio name and a dependency, neither of which writes a line
  // where it stands.
  const std::string inc = Write("inc/x.inc", "AUDIO _InInclude\nDEP /p/inc.wav\n");
  SetSearchFolders(dir.Path() + "inc");
  const std::string script = Write(
      "main.cw",
      "DEP /p/a.wav\nAUDIO _Tune\nDEP /P/A.WAV\nINCLUDE x.inc\nDEP /p/b.idt\n"
      "SENTENCE plain\nSENTENCE _$0001$_\n");
  // Of the script's seven lines only INCLUDE produces body text; the others feed the trailers or
  // the dependency list.
  const std::string body = "\tINCLUDE\t\"" + inc + ".APP\"\n";
  struct Case {
    bool playByIndex;
    std::string sentenceLabels;
  } const cases[] = {
      {false, ".EXTERNAL plain\n.EXTERNAL _$0001$_\n"},
      // Played by index, only the unique labels are the assembler's to resolve.
      {true, ".EXTERNAL _$0001$_\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playByIndex);
    app.playByIndex = c.playByIndex;
    // Both cases translate the same script, so the second also shows that names and lists are not
    // added to those of the first run.
    EXPECT_EQ(Translate(script), 1);
    EXPECT_EQ(Read(script + ".APP"),
              body + ";**The following is audio external**\n.EXTERNAL _Tune\n"
                     ".EXTERNAL _InInclude\n;**The following is sentence label**\n" +
                  c.sentenceLabels + "\tEXT_PROGRAM: SECTION\n\tENDS\n");
    // The include's own output has no trailers: _InInclude is declared in the main script's output
    // instead.
    EXPECT_EQ(Read(inc + ".APP"), "");
    // Each file once, the first spelling kept.
    ASSERT_NE(block.dependencyList, nullptr);
    // Order is that of meeting: a.wav first, /P/A.WAV dropped as the same path in another case,
    // inc.wav where the INCLUDE stands, then b.idt.
    EXPECT_STREQ(block.dependencyList, "/p/a.wav,/p/inc.wav,/p/b.idt");
    EXPECT_EQ(std::string(block.includeList), inc);
  }
}

TEST_F(RunAsmEntryTest, TableLinesStartAtZeroAndTheTotalsCarryOn) {
  TableCountRecord counts = {};
  std::strcpy(counts.userCmd.file, "/p/earlier.cw");
  counts.userCmd.line = 7;
  counts.userCmd.entryCount = 5;
  counts.instrument.line = 9;
  counts.instrument.entryCount = 3;
  // The context keeps a pointer to this local record, and the run updates the record in place.
  context.tableCounts = &counts;
  const std::string script = Write("main.cw", "STMT a\n");
  EXPECT_EQ(Translate(script), 1);
  // A line left from an earlier file would be taken for one of this file.
  EXPECT_EQ(counts.userCmd.line, 0);
  EXPECT_EQ(counts.instrument.line, 0);
  // The script adds no table entries, so the totals of 5 and 3 have to come through unchanged.
  EXPECT_EQ(counts.userCmd.entryCount, 5);
  EXPECT_EQ(counts.instrument.entryCount, 3);
  EXPECT_STREQ(counts.userCmd.file, "/p/earlier.cw");
}

TEST_F(RunAsmEntryTest, BlockListsSplitAtCommasAndSemicolonsUpToTheFirstEmptyField) {
  // The include lies in the second folder alone and inc1 is not even created, so it is found just
  // when the list is read past its first separator.
  const std::string y = Write("inc2/y.inc", "STMT y\n");
  const std::string script =
      Write("main.cw", "INCLUDE y.inc\nifdef A\nSTMT a\nendif\nifdef B\nSTMT b\nendif\n");
  const std::string found = "\tINCLUDE\t\"" + y + ".APP\"\n";
  // An include that is not found keeps the name as written, without quotes and without .APP.
  const std::string missing = "\tINCLUDE\ty.inc\n";
  // Besides the include, the output shows which names were defined: an active ifdef block has its
  // statement rewritten with tabs, an inactive one is copied as it stands. For "a,,b" the list
  // ends after a, so block A is translated and "STMT b" stays raw.
  struct Case {
    std::string folders;
    const char* defines;
    std::string output;
  } const cases[] = {
      {dir.Path() + "inc1;" + dir.Path() + "inc2", "a;b",
       found + "ifdef A\n\tSTMT\ta\nendif\nifdef B\n\tSTMT\tb\nendif\n"},
      {dir.Path() + "inc1," + dir.Path() + "inc2", "a,b",
       found + "ifdef A\n\tSTMT\ta\nendif\nifdef B\n\tSTMT\tb\nendif\n"},
      // An empty field ends the list: the build joins its lists without
      // empty items for that reason.
      {dir.Path() + "inc1,," + dir.Path() + "inc2", "a,,b",
       missing + "ifdef A\n\tSTMT\ta\nendif\nifdef B\nSTMT b\nendif\n"},
      {"," + dir.Path() + "inc2", ",a",
       missing + "ifdef A\nSTMT a\nendif\nifdef B\nSTMT b\nendif\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folders + " / " + c.defines);
    SetSearchFolders(c.folders);
    SetDefines(c.defines);
    window.lines.clear();
    const int translated = Translate(script);
    EXPECT_EQ(Read(script + ".APP"), c.output + kTrailers);
    // The expected text tells whether the include was found. A missing include is the one failure
    // in these cases: it turns the result to 0 and adds one message.
    EXPECT_EQ(translated, c.output.starts_with(found) ? 1 : 0);
    EXPECT_EQ(window.lines.size(), c.output.starts_with(found) ? 0u : 1u);
  }
}

TEST_F(RunAsmEntryTest, TheFamilyTranslatorParsesWithItsModulesTables) {
  const std::string script =
      Write("main.cw", "ifdef X\n\tLDA #1 ; c\nendif\n  ;note\nLOOP:\nNEXT: ; c\n\n\tjsr setdrawscreen\n");
  // A fresh application object replaces the fixture's, so that the real translator is used with
  // the tables of the module passed to the run.
  C_App family;
  family.SetLibraryFolder(va::test::BinDir());
  std::strcpy(block.sourcePath, script.c_str());
  EXPECT_EQ(RunAsmWith(family, &block, ScriptModule()), 1);
  // X is not defined, so its block is copied with its comment. Outside the block the lone comment
  // loses its indent, the comment after NEXT: is dropped and the empty line stays.
  EXPECT_EQ(Read(script + ".APP"), std::string("ifdef X\n\tLDA #1 ; c\nendif\n;note\nLOOP:\nNEXT:\n\n"
                                               "\tjsr setdrawscreen\n") +
                                       kTrailers);
  EXPECT_TRUE(window.lines.empty());
}

TEST_F(RunAsmEntryTest, WithoutTablesTheFamilyTranslatorMakesNoParser) {
  const std::string script = Write("main.cw", "\tLDA #1\n");
  // Output from an earlier run is put in place first, so the last check can show that a run
  // without a parser leaves it untouched.
  Write("main.cw.APP", "kept");
  C_App family;
  family.SetLibraryFolder(va::test::BinDir());
  std::strcpy(block.sourcePath, script.c_str());
  // The null module is the difference from the test above: there are no tables to build a parser
  // from.
  EXPECT_EQ(RunAsmWith(family, &block, nullptr), 0);
  EXPECT_EQ(Messages(), Lines({"3 main.cw(0) Error: new C_AppParser() error!"}));
  EXPECT_EQ(Read(script + ".APP"), "kept");
}

}  // namespace
