// The option pages and ApplyOptions: the tabs by chip, the locked pages,
// the system-clock pages' clamps, the pages' edge cases, the shift page's
// range messages, and what an applied edit asks of the build state.
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "engine/LibFileInfo.h"
#include "engine/pages/AsmOptionR720Dlg.h"
#include "engine/pages/BuildOptionR720Dlg.h"
#include "engine/pages/GeneralOptionDlg.h"
#include "engine/pages/LinkerOptionR720Dlg.h"
#include "engine/pages/ShiftByteDlg.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

// A build state that records what an apply asked for.
class RecordingState : public State {
 public:
  // Logs the request whatever `needed` is and still passes it to the base, so the state keeps its
  // own record. The log is compared as a whole string, so a second or an additional request would
  // fail a test too.
  void SetRebuildNeeded(int32_t needed) override {
    State::SetRebuildNeeded(needed);
    asked += "reassemble;";
  }
  // Recorded without a call to the base, so a relink request leaves the rest of the state as it
  // was.
  void SetRelinkNeeded(int32_t) override { asked += "relink;"; }
  std::string asked;
};

class RecordingHost : public Host {
 public:
  // Puts the recording state in front of the build object, so the requests made during
  // ApplyOptions end up in `recording.asked`.
  I_BuildState* GetBuildState() override { return &recording; }
  RecordingState recording;
};

// The usual order in a test is Attach, then changes to the current options, then Tabs to create
// the pages from them, and then PageOf to reach a page. Changes made to the current options after
// Tabs would come too late for what the pages show.
class OptionPages : public ::testing::Test {
 protected:
  // Overwrites `build` without releasing an earlier object. A test that attaches in a loop must
  // therefore release the object and set the pointer to null at the end of each pass.
  void Attach(const char* chip, int32_t locked = 0) {
    host.project.chip = chip;
    host.project.variant = chip;
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName("/work/demo/Talk.prj");
    build->Attach(&host, &projectFile);
    // The lock is set before Tabs runs, so the pages are created for a project that is already
    // locked.
    if (locked) static_cast<I_LifecycleBuildObject*>(build)->SetProjectLocked(1);
  }
  void TearDown() override {
    // The pointer is null when a loop has already released its last object; without the check the
    // test would end in a null call.
    if (build) build->Release();
  }
  // Besides returning the tab names, this creates the pages, and many tests call it just for that.
  // The buffer has room to spare: the longest list here, with five tabs, needs 40 bytes including
  // its NUL.
  std::string Tabs() {
    char names[64] = "";
    platform::HWND pages[7] = {};
    EXPECT_EQ(build->CreateOptionPages(&holder, pages, names, sizeof names), 1);
    return names;
  }
  // `kind` is 0 for the assembler page, 1 for the linker, 2 for the system clock, 3 for the
  // builder and 4 for the general page with the shift sizes. The cast gives null both for a page
  // that does not exist and for one of another class, so it also checks which class was created.
  template <class Page>
  Page* PageOf(int kind) {
    return dynamic_cast<Page*>(build->GetOptionPage(kind));
  }
  // Applies every page, then the options.
  void ApplyAll() {
    for (int kind = 0; kind < 5; ++kind) {
      if (C_IDEBaseTabDlg* page = build->GetOptionPage(kind)) {
        platform::SendMessage(page, WM_PAGE_REQUEST, 0, 0);
      }
    }
    build->ApplyOptions(&host.project);
  }

  BoxRecorder boxes;
  Environment env;
  RecordingHost host;
  OutputWindow holder;
  C_CUIniFile projectFile;
  // Owned by reference count and released in TearDown. gtest runs that before it destroys the
  // fixture, so the environment, host and project file whose addresses the object was given are
  // still alive at that point.
  C_IDEBuildK640* build = nullptr;
};

TEST_F(OptionPages, TabsByChip) {
  const struct {
    const char* chip;
    const char* tabs;
    int clockDialog;
  } cases[] = {
      {"R640", "Assembler,Linker,SysClk,Builder,General", 175},
      {"R720L150", "Assembler,Linker,SysClk,Builder,General", 182},
      {"R720D", "Assembler,Linker,SysClk,Builder,General", 183},
      {"K640L330", "Assembler,Linker,Builder,General", 0},
      {"K720L330", "Assembler,Linker,Builder,General", 0},
      {"K630H320", "Assembler,Linker,Builder,General", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    Attach(c.chip);
    EXPECT_EQ(Tabs(), c.tabs);
    // The kind is a fixed number and not the position of the tab. A K640 chip has no clock page,
    // so kind 2 is null there, while the builder and general pages are still found under 3 and 4.
    C_IDEBaseTabDlg* clock = build->GetOptionPage(2);
    EXPECT_EQ(clock ? clock->GetTemplateId() : 0, c.clockDialog);
    build->Release();
    build = nullptr;
  }
}

TEST_F(OptionPages, ATooSmallNameBufferIsRefused) {
  Attach("R640");
  char names[8] = "";
  // The five names with four commas take 39 characters, and the NUL makes 40. The call answers 0
  // and reports both sizes in the host's output window instead of handing back a shortened list.
  EXPECT_EQ(build->CreateOptionPages(&holder, nullptr, names, sizeof names), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: The tab names need 40 bytes; the host gave 8."});
}

TEST_F(OptionPages, ALockedProjectShowsTheClockButDoesNotSetIt) {
  Attach("R640", 1);
  Tabs();
  auto* clock = PageOf<C_GeneralOptionDlg>(2);
  ASSERT_NE(clock, nullptr);
  // The lock shows in different ways: edits become read-only, so their value can still be read,
  // while the controls that would move the clock disappear. On the linker page the check box is
  // greyed and the browse button hidden.
  EXPECT_TRUE(clock->Item(C_GeneralOptionDlg::kClock)->readOnly);
  for (int id : {C_GeneralOptionDlg::kTrackBar, C_GeneralOptionDlg::kUpDown,
                 C_GeneralOptionDlg::kLowEnd, C_GeneralOptionDlg::kHighEnd}) {
    EXPECT_FALSE(clock->Item(id)->visible) << id;
  }
  // Typing is refused by the control itself, so no edited value comes about that a later apply
  // would have to reject.
  EXPECT_FALSE(clock->UserSetText(C_GeneralOptionDlg::kClock, "6000"));
  auto* linker = PageOf<C_LinkerOptionR720Dlg>(1);
  EXPECT_FALSE(linker->Item(C_LinkerOptionR720Dlg::kUseSynthLib)->enabled);
  EXPECT_TRUE(linker->Item(C_LinkerOptionR720Dlg::kSynthLib)->readOnly);
  EXPECT_FALSE(linker->Item(C_LinkerOptionR720Dlg::kBrowse)->visible);
  EXPECT_TRUE(linker->Item(C_LinkerOptionR720Dlg::kModules)->readOnly);
  auto* general = PageOf<C_ShiftByteDlg>(4);
  EXPECT_FALSE(general->UserSetText(C_ShiftByteDlg::kIntShift, "5"));
}

TEST_F(OptionPages, ClockTextAfterFocusLossAndAppliedWithoutIt) {
  // The page shows kHz and the options hold Hz, so 20000 typed for R640 is clamped to 12000 and
  // stored as 12000000. The upper end depends on the chip: R720L150 stops at 6144. Empty text
  // counts as too low and gives 1000, and a number too long for 32 bits gives the upper end, not a
  // wrapped value.
  const struct {
    const char* chip;
    const char* typed;
    const char* shown;   // after focus loss
    int32_t applied;     // applied without focus loss
  } cases[] = {
      {"R640", "20000", "12000", 12000000}, {"R720L150", "20000", "6144", 6144000},
      {"R720D", "500", "1000", 1000000},    {"R720D", "", "1000", 1000000},
      {"R720D", "99999999999999", "12000", 12000000}, {"R720D", "6000", "6000", 6000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " '" + c.typed + "'");
    Attach(c.chip);
    // The clock edit is enabled only with a synthesis library in use, so without these two
    // settings the typing below would be refused. They go into the current options because Tabs
    // has yet to run.
    build->GetCurrentOptions()->m_useSynthLib = 1;
    build->GetCurrentOptions()->m_synthLibFile = "/lib/Synth.oc";
    Tabs();
    auto* clock = PageOf<C_GeneralOptionDlg>(2);
    clock->UserShow(true);
    ASSERT_TRUE(clock->UserSetText(C_GeneralOptionDlg::kClock, c.typed));
    // Applied while the edit still holds the raw text, as when the dialog is confirmed with the
    // focus in the field. The clamp must therefore be part of ApplyPage and cannot rely on the
    // focus-loss handler.
    clock->ApplyPage();
    EXPECT_EQ(build->GetEditedOptions()->m_systemClock, c.applied);
    clock->UserLeave(C_GeneralOptionDlg::kClock);
    EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kClock), c.shown);
    // Focus loss also moves the track bar and the up-down control.
    EXPECT_EQ(std::to_string(clock->Item(C_GeneralOptionDlg::kTrackBar)->position), c.shown);
    EXPECT_EQ(std::to_string(clock->Item(C_GeneralOptionDlg::kUpDown)->position), c.shown);
    build->Release();
    build = nullptr;
  }
}

TEST_F(OptionPages, ClockPageRows) {
  Attach("R640");
  build->GetCurrentOptions()->m_systemClock = 8000000;
  Tabs();
  auto* clock = PageOf<C_GeneralOptionR640DDlg>(2);
  // Without a synthesis library the clock cannot be set.
  build->GetEditedOptions()->m_useSynthLib = 0;
  // Showing the page makes it read the edited options again, which is how the library setting
  // changed after Tabs takes effect.
  clock->UserShow(true);
  EXPECT_FALSE(clock->Item(C_GeneralOptionDlg::kClock)->enabled);
  EXPECT_TRUE(clock->Item(C_GeneralOptionDlg::kLocked)->visible);
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kRosc),
            "Suggested Rosc Value:\n1. Fsys 4096K -> Rosc 590K +- 3% \n"
            "2. Fsys 6144K -> Rosc 390K +- 3% \n3. Fsys 8000K -> Rosc 300K +- 3% \n");
  // Polyphony 0: divisors 192 and 256; 8000 kHz is nearer 24000 Hz with 256.
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kSampleRate), "31250");
  // The divisor chosen is the one that brings the sample rate nearest to 24000 Hz. 6144000 / 256
  // is exactly 24000, and 8000000 / 320 is 25000. For 4096000, 192 gives 21333 and 256 gives
  // 16000, so 192 wins.
  EXPECT_EQ(C_GeneralOptionR640DDlg::ChooseDivisor(6144000, 16), 256u);
  EXPECT_EQ(C_GeneralOptionR640DDlg::ChooseDivisor(8000000, 32), 320u);
  EXPECT_EQ(C_GeneralOptionR640DDlg::ChooseDivisor(4096000, 0), 192u);

  // The track bar and the up-down control move the edit.
  clock->UserShow(false);
  // The page is hidden while the library is put back and shown again afterwards, so that it picks
  // up the change and enables the clock controls.
  build->GetEditedOptions()->m_useSynthLib = 1;
  build->GetEditedOptions()->m_synthLibFile = "/lib/Synth.oc";
  clock->UserShow(true);
  // The sample rate is worked out anew with the moved clock: 6144 kHz with divisor 256 gives
  // 24000.
  ASSERT_TRUE(clock->UserScroll(C_GeneralOptionDlg::kTrackBar, 6144));
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kClock), "6144");
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kSampleRate), "24000");
  ASSERT_TRUE(clock->UserScroll(C_GeneralOptionDlg::kUpDown, 6));
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kClock), "8006");
  // The controls follow one another: after a step of the up-down control the track bar stands at
  // the number the edit shows.
  EXPECT_EQ(clock->Item(C_GeneralOptionDlg::kTrackBar)->position, 8006);
}

TEST_F(OptionPages, TheR720LPageFollowsTheChipNameNotice) {
  // The lower-case name still has to lead to the R720L page, since PageOf would give null for
  // another class.
  Attach("r720l170");
  Tabs();
  auto* clock = PageOf<C_GeneralOptionR720LDlg>(2);
  ASSERT_NE(clock, nullptr);
  const std::string slow = "Suggested Rosc Value:\n1. Fsys 4096K -> Rosc 560K +- 3% \n"
                           "2. Fsys 6144K -> Rosc 390K +- 3% \n";
  const std::string other = "Suggested Rosc Value:\n1. Fsys 4096K -> Rosc 560K +- 3% \n"
                            "2. Fsys 6144K -> Rosc 360K +- 3% \n";
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kRosc), slow);
  // Request 1 carries a chip name as a pointer in the last argument. SendMessage returns after the
  // page has handled it, and the suggestion changes at once, without the page being created or
  // shown again. The two texts differ in the 6144K line alone.
  platform::SendMessage(clock, WM_PAGE_REQUEST, 1, reinterpret_cast<platform::LPARAM>("R720L200"));
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kRosc), other);
  // The blanks around the name must not matter: the text goes back to the one for the slower
  // parts.
  platform::SendMessage(clock, WM_PAGE_REQUEST, 1, reinterpret_cast<platform::LPARAM>(" R720L150 "));
  EXPECT_EQ(clock->GetText(C_GeneralOptionDlg::kRosc), slow);
}

TEST_F(OptionPages, AssemblerAndBuilderPages) {
  Attach("K640L330");
  build->GetCurrentOptions()->m_defineVariables.Add("ONE");
  build->GetCurrentOptions()->m_defineVariables.Add("TWO");
  Tabs();
  auto* assembler = PageOf<C_AsmOptionR720Dlg>(0);
  EXPECT_EQ(assembler->GetText(C_AsmOptionR720Dlg::kDefines), "ONE,TWO");
  EXPECT_FALSE(assembler->Item(C_AsmOptionR720Dlg::kListFile)->enabled);
  EXPECT_TRUE(assembler->Item(C_AsmOptionR720Dlg::kCrossReference)->enabled);
  // Both ";" and "," separate names, so this makes three definitions, although the page itself
  // joins them with commas.
  ASSERT_TRUE(assembler->UserSetText(C_AsmOptionR720Dlg::kDefines, "a;b,c"));
  assembler->ApplyPage();
  EXPECT_EQ(build->GetEditedOptions()->m_defineVariables.GetCount(), 3);
  // An empty field ends the list.
  ASSERT_TRUE(assembler->UserSetText(C_AsmOptionR720Dlg::kDefines, "a,,b"));
  assembler->ApplyPage();
  EXPECT_EQ(build->GetEditedOptions()->m_defineVariables.GetCount(), 1);

  auto* builder = PageOf<C_BuildOptionR720Dlg>(3);
  EXPECT_TRUE(builder->Item(C_BuildOptionR720Dlg::kDisclosure)->enabled);
  // The disclosure check box depends on the reload one. Reload starts switched on for this chip,
  // so this click switches it off, which greys the disclosure box and makes it refuse clicks.
  ASSERT_TRUE(builder->UserClick(C_BuildOptionR720Dlg::kReload));
  EXPECT_FALSE(builder->Item(C_BuildOptionR720Dlg::kDisclosure)->enabled);
  EXPECT_FALSE(builder->UserClick(C_BuildOptionR720Dlg::kDisclosure));
}

TEST_F(OptionPages, LinkerPageEdgeCases) {
  ScratchFolder scratch;
  // A library with a version trailer: major 2, minor 1, build 52.
  const std::string library = scratch.Write("Synth.oc", std::string("body") + "WLI" + '\0' +
                                                            std::string("\x02\x01\x34\x00", 4));
  Attach("K640L330");
  C_IDEBuildOptionsK640* current = build->GetCurrentOptions();
  current->m_upLinkedFileName = "Talk";
  // Cleared first so that the module text compared below consists of just these three names,
  // whatever the options held before.
  current->m_upLibraryNames.RemoveAll();
  for (const char* module : {"a.lib", "b.lib", "c.lib"}) current->m_upLibraryNames.Add(module);
  current->m_useSynthLib = 1;
  current->m_synthLibFile = library.c_str();
  Tabs();
  auto* linker = PageOf<C_LinkerOptionR720Dlg>(1);
  // The version is shown in hexadecimal, with the minor number padded to two digits: the build
  // byte 0x34, which is 52, appears as 34.
  EXPECT_EQ(linker->GetText(C_LinkerOptionR720Dlg::kVersion), "2.01.34");
  EXPECT_EQ(linker->GetText(C_LinkerOptionR720Dlg::kModules), "a.lib,b.lib,c.lib");

  // "." with the caret at 0, and at 3.
  ASSERT_TRUE(linker->UserSetText(C_LinkerOptionR720Dlg::kOutputName, ".Talk", 0));
  EXPECT_EQ(linker->GetText(C_LinkerOptionR720Dlg::kOutputName), "Talk");
  EXPECT_EQ(linker->Item(C_LinkerOptionR720Dlg::kOutputName)->selectionStart, 0);
  // The last argument is the caret after typing. The page takes the "." out and moves the caret
  // back over it, so 4 becomes 3, while the caret at 0 above stays at 0 and does not turn
  // negative.
  ASSERT_TRUE(linker->UserSetText(C_LinkerOptionR720Dlg::kOutputName, "Tal.k", 4));
  EXPECT_EQ(linker->Item(C_LinkerOptionR720Dlg::kOutputName)->selectionStart, 3);
  ASSERT_TRUE(linker->UserSetText(C_LinkerOptionR720Dlg::kOutputName, "Speech"));

  // The version text is refreshed when the path edit loses the focus. An empty path clears it,
  // while a path to a file that does not exist gives the placeholder "X.XX.X".
  ASSERT_TRUE(linker->UserSetText(C_LinkerOptionR720Dlg::kSynthLib, ""));
  linker->UserLeave(C_LinkerOptionR720Dlg::kSynthLib);
  EXPECT_EQ(linker->GetText(C_LinkerOptionR720Dlg::kVersion), "");
  ASSERT_TRUE(linker->UserSetText(C_LinkerOptionR720Dlg::kSynthLib, scratch.Path() + "none.oc"));
  linker->UserLeave(C_LinkerOptionR720Dlg::kSynthLib);
  EXPECT_EQ(linker->GetText(C_LinkerOptionR720Dlg::kVersion), "X.XX.X");

  // Browsing picks a library through the select-only dialog.
  platform::SetFileDialogAnswerer([&](const platform::FileDialogRequest& request) {
    EXPECT_EQ(request.filter, C_LinkerOptionR720Dlg::kBrowseFilter);
    return library;
  });
  ASSERT_TRUE(linker->UserClick(C_LinkerOptionR720Dlg::kBrowse));
  // The answerer is global and refers to locals of this test, so it has to be removed before they
  // go out of scope.
  platform::SetFileDialogAnswerer({});
  // Picking a file refreshes the version straight away; no focus loss is needed here.
  EXPECT_EQ(linker->GetText(C_LinkerOptionR720Dlg::kVersion), "2.01.34");

  ASSERT_TRUE(linker->UserSetText(C_LinkerOptionR720Dlg::kModules, "x.lib;y.lib,z.lib"));
  linker->ApplyPage();
  C_IDEBuildOptionsK640* edited = build->GetEditedOptions();
  EXPECT_EQ(edited->m_upLibraryNames.GetCount(), 3);
  EXPECT_EQ(edited->m_upLinkedFileName, "Speech");
  // The path chosen in the dialog reaches the options through ApplyPage just like a typed one. It
  // replaces the "none.oc" entered before.
  EXPECT_EQ(edited->m_synthLibFile, library.c_str());
}

TEST_F(OptionPages, ALicenceLibraryGreysTheLibraryControls) {
  Attach("K640L330");
  build->GetCurrentOptions()->m_useSynthLib = 1;
  // The extension alone marks the licence, in either case of its letters; the test creates no such
  // file.
  build->GetCurrentOptions()->m_synthLibFile = "/lib/Synth.LIC";
  Tabs();
  auto* linker = PageOf<C_LinkerOptionR720Dlg>(1);
  for (int id : {C_LinkerOptionR720Dlg::kVersion, C_LinkerOptionR720Dlg::kSynthLib,
                 C_LinkerOptionR720Dlg::kBrowse}) {
    EXPECT_FALSE(linker->Item(id)->enabled) << id;
  }
  EXPECT_TRUE(linker->Item(C_LinkerOptionR720Dlg::kSynthLib)->readOnly);
  // A licensed library cannot be switched off either.
  EXPECT_FALSE(linker->Item(C_LinkerOptionR720Dlg::kUseSynthLib)->enabled);
}

TEST_F(OptionPages, ShiftPageClampsWithRangeMessages) {
  Attach("K640L330");
  Tabs();
  auto* general = PageOf<C_ShiftByteDlg>(4);
  // Not a CueWeave project: the check box is hidden and its value kept.
  EXPECT_FALSE(general->Item(C_ShiftByteDlg::kBeforeResource)->visible);
  // A check box could not produce 7, so finding it again at the end proves that applying the page
  // does not write this option while the box is hidden.
  build->GetEditedOptions()->m_extProgramBeforeRes = 7;
  // The internal size runs from 1 to 32768 and the external one from 1 to 2097152, both ends
  // included. Each field out of range brings one message box and is set to the nearer end.
  // 4294967297 is 2^32 + 1 and would become 1 if it were cut to 32 bits, so the expected 2097152
  // guards against that.
  const struct {
    const char* intText;
    const char* extText;
    int32_t intValue, extValue;
    size_t boxes;
  } cases[] = {
      {"0", "1", 1, 1, 1},
      {"32768", "2097153", 32768, 2097152, 1},
      {"32769", "4294967297", 32768, 2097152, 2},
      {"5", "6", 5, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.intText) + " " + c.extText);
    boxes.boxes.clear();
    ASSERT_TRUE(general->UserSetText(C_ShiftByteDlg::kIntShift, c.intText));
    ASSERT_TRUE(general->UserSetText(C_ShiftByteDlg::kExtShift, c.extText));
    // The apply counts as done even when a value was clamped; the message box is the one sign of
    // it.
    EXPECT_EQ(general->ApplyPage(), 1);
    EXPECT_EQ(build->GetEditedOptions()->m_intShiftByteSize, c.intValue);
    EXPECT_EQ(build->GetEditedOptions()->m_extShiftByteSize, c.extValue);
    EXPECT_EQ(boxes.boxes.size(), c.boxes);
  }
  EXPECT_EQ(boxes.boxes.size(), 0u);
  // A letter is stopped at the edit, so text that is not a number does not reach the range check.
  EXPECT_FALSE(general->UserSetText(C_ShiftByteDlg::kIntShift, "1a"));
  EXPECT_EQ(build->GetEditedOptions()->m_extProgramBeforeRes, 7);
}

TEST_F(OptionPages, ApplyAsksForWhatTheEditNeeds) {
  const struct {
    const char* what;
    std::function<void(C_IDEBuildOptionsK640&)> edit;
    const char* asked;
  } cases[] = {
      {"nothing", [](C_IDEBuildOptionsK640&) {}, ""},
      {"define", [](C_IDEBuildOptionsK640& o) { o.m_defineVariables.Add("NEW"); }, "reassemble;"},
      {"define case", [](C_IDEBuildOptionsK640& o) {
         // The current options hold "DEMO". The same name in lower case counts as no change, so
         // nothing is assembled again.
         o.m_defineVariables.RemoveAll();
         o.m_defineVariables.Add("demo");
       }, ""},
      {"map file", [](C_IDEBuildOptionsK640& o) { o.m_upMapFile = !o.m_upMapFile; }, "relink;"},
      {"modules", [](C_IDEBuildOptionsK640& o) { o.m_upLibraryNames.Add("x.lib"); }, "relink;"},
      {"shift", [](C_IDEBuildOptionsK640& o) { o.m_intShiftByteSize = 6015; }, "relink;"},
      {"ref table", [](C_IDEBuildOptionsK640& o) { o.m_mapWithRefTable = !o.m_mapWithRefTable; },
       "relink;"},
      {"pitch", [](C_IDEBuildOptionsK640& o) { o.m_pitchLowerBound = 1; }, "reassemble;"},
      {"kernel", [](C_IDEBuildOptionsK640& o) { o.m_buildWithCWFKernelDisclosure = 1; },
       "reassemble;"},
      {"kernel kept", [](C_IDEBuildOptionsK640& o) {
         // The disclosure option matters only while the kernel is reloaded from its template. With
         // the reload off, neither of the two changes asks for anything, whereas the row above,
         // with the reload left on, needs a reassembly.
         o.m_reloadCWFKernelFromTemplate = 0;
         o.m_buildWithCWFKernelDisclosure = 1;
       }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Attach("K640L330");
    build->GetCurrentOptions()->m_defineVariables.Add("DEMO");
    // The first apply hands the synthesis library's name to the CueWeave
    // settings; from then on only the edit counts.
    Tabs();
    build->ApplyOptions(&host.project);
    Tabs();
    c.edit(*build->GetEditedOptions());
    // Cleared directly before the apply, so requests left over from the first one do not count.
    host.recording.asked.clear();
    build->ApplyOptions(&host.project);
    EXPECT_EQ(host.recording.asked, c.asked);
    // Applied once, the same options ask nothing more.
    Tabs();
    // The previous apply has made the edit part of the current options. If it had not, the same
    // difference would be found again here, and every closing of the dialog would trigger another
    // build.
    host.recording.asked.clear();
    build->ApplyOptions(&host.project);
    EXPECT_EQ(host.recording.asked, "");
    build->Release();
    build = nullptr;
  }
}

TEST_F(OptionPages, AClockChangeDeletesTheClockObject) {
  ScratchFolder scratch;
  // The intermediate folder must be set before the apply, because that is where the clock object
  // is looked for.
  host.project.intermediate = scratch.Path();
  const std::string object = scratch.Write("SysClk.oc", "old");
  Attach("R720D");
  // A first apply settles the start values, so the clock is the one difference in the second.
  build->ApplyOptions(&host.project);
  Tabs();
  build->GetEditedOptions()->m_systemClock = 6000000;
  host.recording.asked.clear();
  build->ApplyOptions(&host.project);
  EXPECT_EQ(host.recording.asked, "reassemble;");
  // Asking for a reassembly is not all: the object made for the old clock is removed as well, so a
  // later build cannot link it by mistake.
  EXPECT_FALSE(FileExists(object.c_str()));
  EXPECT_EQ(build->GetCurrentOptions()->m_systemClock, 6000000);
}

TEST_F(OptionPages, AChipChangeRaisesTheChangeFlagOnce) {
  Attach("K640L330");
  build->ApplyOptions(&host.project);
  // Taking the flag also clears it. This drops what the first apply may have raised, so the 1
  // below can come only from the chip change.
  build->TakeChangeFlag(1);
  host.project.chip = "K630H320";
  Tabs();
  build->ApplyOptions(&host.project);
  EXPECT_EQ(build->TakeChangeFlag(1), 1u);
  // The K630 body puts the external program before the resources.
  EXPECT_EQ(build->GetCurrentOptions()->m_extProgramBeforeRes, 1);
  Tabs();
  // Same chip as before: the flag stays down, because the new chip name was remembered by the
  // apply above.
  build->ApplyOptions(&host.project);
  EXPECT_EQ(build->TakeChangeFlag(1), 0u);
}

// ---- The version trailer ----------------------------------------------------

std::string U32(uint32_t value) {
  // Lowest byte first, whatever the byte order of the machine: 0x00340102 becomes 02 01 34 00,
  // that is major 2, minor 1 and build 0x34.
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// Eight bytes: a four-byte tag and a value. The explicit length keeps the NUL that is part of
// "WLI\0", and it means that a tag must have at least four readable bytes.
std::string Record(const char* tag, uint32_t value) { return std::string(tag, 4) + U32(value); }

TEST(LibFileInfoTest, TrailersInBothForms) {
  ScratchFolder scratch;
  // In the file the major number is the first byte; GetVersion returns it as the highest, so this
  // value is read back as 0x02010034.
  const std::string version = Record("WLI\0", 0x00340102);
  // The value is the length of the text that follows the header, so the whole record takes 8 + 5 =
  // 13 bytes.
  const std::string description = Record("WLDS", 5) + "Synth";
  // The plain form is just a version record at the very end of the file. The tagged form ends in a
  // WLTL record whose value is the size of the whole trailer, itself included: 8 + 13 + 8 = 29. A
  // length below 8, past the file, or a description that overruns the trailer makes both answers
  // empty, even if an intact version record stands before it.
  const struct {
    const char* what;
    std::string bytes;
    uint32_t version;
    const char* description;
  } cases[] = {
      {"plain", "code" + version, 0x02010034, ""},
      {"tagged, version first",
       "code" + version + description + Record("WLTL", 8 + 13 + 8), 0x02010034, "Synth"},
      {"tagged, description first",
       "code" + description + version + Record("WLTL", 13 + 8 + 8), 0x02010034, "Synth"},
      {"tagged without version", "code" + description + Record("WLTL", 13 + 8), 0, "Synth"},
      {"length past the file", "code" + version + Record("WLTL", 0xFFFFFFF0), 0, ""},
      {"length below a header", "code" + Record("WLTL", 3), 0, ""},
      {"description past the trailer",
       "code" + version + Record("WLDS", 0xFFFFFFFF) + Record("WLTL", 24), 0, ""},
      {"no trailer", "just some bytes here", 0, ""},
      {"short", "abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch.Write("lib.oc", c.bytes);
    C_LibFileInfo info(path.c_str());
    EXPECT_EQ(info.GetVersion(), c.version);
    EXPECT_EQ(std::string(info.GetDescription().GetText()), c.description);
  }
  C_LibFileInfo plain(scratch.Write("v.oc", "x" + version).c_str());
  // Marked beforehand, so the texts compared below must come from the call.
  C_CUString major = "m", minor = "n", build = "b";
  ASSERT_EQ(plain.GetVersionText(major, minor, build), 1);
  EXPECT_EQ(major, "2");
  EXPECT_EQ(minor, "01");
  EXPECT_EQ(build, "34");
  C_LibFileInfo missing((scratch.Path() + "none.oc").c_str());
  EXPECT_EQ(missing.GetVersionText(major, minor, build), 0);
  // A failed call leaves the three texts alone, so they still hold the version of the previous
  // library.
  EXPECT_EQ(major, "2");
}

TEST(LibFileInfoTest, ReadOnlyLibraryKeepsItsVersion) {
  ScratchFolder scratch;
  const std::string path = scratch.Write("ro.oc", "code" + Record("WLI\0", 0x00340102));
  ASSERT_TRUE(platform::SetReadOnly(path, true));
  C_LibFileInfo info(path.c_str());
  // Reading the version must not ask for write access, or a write-protected library would appear
  // to have none.
  EXPECT_EQ(info.Open(), 1);
  EXPECT_EQ(info.GetVersion(), 0x02010034u);
  // Taken back so that the scratch folder is not left with a write-protected file, which some
  // systems refuse to delete.
  platform::SetReadOnly(path, false);
}

// ---- The page base's messages -------------------------------------------------

class CountingPage : public C_IDEBaseTabDlg {
 public:
  explicit CountingPage(platform::HWND holder) : C_IDEBaseTabDlg(1, holder) {}
  // Returns the running count, so the message's result shows that the call was made and how often.
  int32_t ApplyPage() override { return ++applied; }
  // The offset makes a result that came through this method distinct from the plain 0 the base
  // gives for codes it does not pass on.
  int32_t HandlePageCode(int32_t code) override { return 100 + code; }
  int applied = 0;
};

class CommandWindow : public platform::Window {
 public:
  // Logs the message number and first argument in order of arrival, which lets the test tell
  // posted messages from sent ones.
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM w, platform::LPARAM) override {
    messages.push_back(std::to_string(msg) + ":" + std::to_string(w));
    return 0;
  }
  std::vector<std::string> messages;
};

TEST(TabPageBaseTest, RequestsNoticesAndButtons) {
  CommandWindow holder;
  CountingPage page(&holder);
  // Request 0 runs ApplyPage and returns its result. Request 1, the chip name notice, answers 1
  // without applying, even with a null name, and an unknown request answers 0.
  EXPECT_EQ(platform::SendMessage(&page, WM_PAGE_REQUEST, 0, 0), 1);
  EXPECT_EQ(platform::SendMessage(&page, WM_PAGE_REQUEST, 1, 0), 1);
  EXPECT_EQ(platform::SendMessage(&page, WM_PAGE_REQUEST, 2, 0), 0);
  // These codes are answered with 0 by the base and do not get to HandlePageCode, which would have
  // given at least 100. Code 8 does get there.
  for (platform::WPARAM code : {0, 4, 5, 6, 9}) {
    EXPECT_EQ(platform::SendMessage(&page, WM_PAGE_NOTIFY, code, 0), 0) << code;
  }
  EXPECT_EQ(platform::SendMessage(&page, WM_PAGE_NOTIFY, 8, 0), 108);
  // Code 7 is passed on to the holder by posting, so the holder has seen nothing until its
  // messages are pumped.
  EXPECT_EQ(platform::SendMessage(&page, WM_PAGE_NOTIFY, 7, 0), 0);
  EXPECT_TRUE(holder.messages.empty());
  holder.PumpMessages();
  // OK and Cancel reach the holder as WM_COMMAND, which is 273, with the button's number. They
  // arrive without another pump, so they are sent and not posted.
  page.OnOK();
  page.OnCancel();
  EXPECT_EQ(holder.messages,
            (std::vector<std::string>{std::to_string(WM_PAGE_NOTIFY) + ":7", "273:1", "273:2"}));
  // Still 1 from the first request: OnOK tells the holder but does not apply the page itself.
  EXPECT_EQ(page.applied, 1);
}

}  // namespace
