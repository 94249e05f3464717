// The statistics of a hub as text, for a host whose hub lives for one
// process: it writes them after a build and fills the next process's fresh
// hub with them, so that the next build finds the hub as a second build in
// one process would.
//
// The text holds every statistics list of the repository with each list's
// order, every statistic's fields, source references, address ranges and
// settings record, the source-file records with their lists, the
// user-command and instrument index places, the instrument index table,
// the hub's texts and flags, and every id with the state of the generator
// that gave it (the next id and the released ids, in the order they would
// be handed out again): equation labels are named after list ids, so a
// later build must hand out the ids the earlier process would have.
//
// What the conversions fill is not carried: a resource's action events,
// instrument ids and LED flash-frequency check. A fresh statistic has them
// empty, as a new process's hub always had; a resource that held events or
// ids is written as changed, so that the next build converts it again and
// the conversion fills them, as it did when the hub was not kept. The
// hub's flag is not carried either: the build stores an address of its
// own process in it before each use.
//
// Two header lines tie the text to a project file and a chip; a text of
// another version, project or chip, or damaged in any way, is refused as a
// whole.
#pragma once
#include <string>

class C_ModuleStatInfoMgr;

class C_HubSnapshot {
 public:
  // Whether a later build started from the text would make what a build
  // started afresh makes. Not while a resource holds action events or
  // instrument ids: such a resource (a MIDI tune) is dropped from the image
  // by a build that starts from a hub which held it and does not translate
  // the source that plays it again.
  static bool CanFormat(C_ModuleStatInfoMgr& hub);

  // The text of the hub's statistics for that project file and chip.
  static std::string Format(C_ModuleStatInfoMgr& hub, const std::string& project,
                            const std::string& chip);

  // Fills a hub that holds no statistics from a text that Format made for
  // the same project file and chip. On any fault (another version, project
  // or chip, a missing or malformed line, a text that does not describe
  // what it fills) the hub is emptied again and the answer is false with
  // the reason; a hub that already holds statistics is left alone (false).
  static bool Load(const std::string& text, const std::string& project, const std::string& chip,
                   C_ModuleStatInfoMgr& hub, std::string* reason);

  // Whether the hub holds no statistics, source files, index places or
  // instrument entries, as a fresh hub does.
  static bool IsEmpty(C_ModuleStatInfoMgr& hub);

 private:
  // Takes every statistic and record out of the hub, as fresh.
  static void Empty(C_ModuleStatInfoMgr& hub);
  // Load's work, line by line into the hub; false with the reason at the
  // first fault (the hub then half-filled: Load empties it).
  static bool Fill(const std::string& text, const std::string& project, const std::string& chip,
                   C_ModuleStatInfoMgr& hub, std::string* why);
  class Reader;
  class Writer;
  // Format's work: the text of the hub's statistics, handed to `out`.
  static void Write(C_ModuleStatInfoMgr& hub, const std::string& project, const std::string& chip,
                    Writer& out);
};
