// The translator driver: the chip-independent half of the script
// translator.
//
// One object translates one script for one RunAsm call. It opens the
// script and its output (the script's path with ".APP" appended), reads
// logical lines (continuation lines joined), runs a small preprocessor over
// each (conditional blocks, defined names), hands the line to the statement
// parser, acts on the statement kind the parser leaves, follows INCLUDE
// files through a stack of open files, writes the trailer lists, hands the
// include and dependency lists back through the parameter block and sends
// every message to the host window within the block's budgets.
//
// Design decisions:
// - Scripts are read in whole lines of any length; a CR before the line
//   end is dropped, so CRLF and LF scripts translate alike. A CR before
//   anything else (common/LineEnds.h) is refused with an error on its line.
// - Every ".APP" file is written through a temporary file beside it and
//   renamed into place when its script is done, so a failed write never
//   leaves a half-written file in place of a good one.
// - Include paths keep their real case (they name files on a case-sensitive
//   system) and are compared without regard to case.
// - The chip family's half (C_App) supplies the parser and the statements;
//   this class handles the statements every family shares (copy, INCLUDE,
//   CHIP and the channel, tempo and sample-rate comments).
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Module.h"
#include "translator/AppParser.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

// Statement kinds that the parser leaves and the driver acts on. Other
// kinds belong to the chip family (C_App::DispatchStatement).
constexpr int kKindNone = 0;
constexpr int kKindCopy = 1;          // copied through unchanged
constexpr int kKindInclude = 3;
constexpr int kKindMidiChannel = 4;
constexpr int kKindSpeechChannel = 5;
constexpr int kKindTempo = 7;
constexpr int kKindChip = 8;
constexpr int kKindSampleRate = 9;
constexpr int kKindLabelBit = 0x100;  // the line has a label (already written)

// Message levels: all are sent as errors except kLevelWarning.
constexpr int kLevelInstrument = 1;
constexpr int kLevelFile = 5;
constexpr int kLevelLibrary = 8;
constexpr int kLevelWarning = 10;

class C_AppOutput;

class C_AppBase {
 public:
  C_AppBase();
  virtual ~C_AppBase();
  C_AppBase(const C_AppBase&) = delete;
  C_AppBase& operator=(const C_AppBase&) = delete;

  // Prepares a translation of the block's script: empties the result lists
  // and the state of an earlier use, takes the budgets, the search folders
  // and the predefined names (upper-cased) from the block. The block must
  // stay valid until Run returns; its texts must be NUL-terminated within
  // their fields (RunAsmEntry checks). Always true here.
  virtual bool Init(AsmParamBlock* block, platform::HMODULE module);
  // The whole translation. False when the script or its output cannot be
  // opened, no parser can be made, or any statement or write failed; the
  // output and the result lists are written whenever the script was read.
  bool Run();

  // ---- What the parser's actions use -------------------------------------
  void SetKind(int kind) { m_kind = kind; }
  void AddLabelBit() { m_kind |= kKindLabelBit; }
  int GetKind() const { return m_kind; }
  void SetOperand(const C_CUString& text) { m_operand = text; }
  // The label text and the second operand share one field.
  void SetSecondOperand(const C_CUString& text) { m_second = text; }
  void SetComment(const C_CUString& text) { m_comment = text; }
  const C_CUString& GetComment() const { return m_comment; }
  const C_CUString& GetOperand() const { return m_operand; }
  // The line's pending text: what the actions write (a label, a comment
  // line, a fixed line), held until the parse of the line ends. The parser
  // writes it when the line parsed as a statement, and drops it when the
  // line is copied unchanged, so that no part of the line is written twice.
  void AppendPendingText(const std::string& text) { m_pending += text; }
  // The line's label, which opens its pending text. When the label is all
  // that is pending before a statement, it is held past the parse: the
  // statement's first write puts it first, and a statement whose line is
  // copied unchanged drops it, as the copy carries it.
  void AppendPendingLabel(const std::string& text) {
    if (m_pending.empty()) m_pendingLabelSize = text.size();
    m_pending += text;
  }
  void FlushPendingText();
  void DropPendingText() {
    m_pending.clear();
    m_pendingLabelSize = 0;
  }
  // The file name that messages name from now on (".FILENAME").
  void SetMessageFileName(const C_CUString& name) { m_fileName = name; }
  // ".C_START": the line number becomes `line` and stops counting;
  // ".C_END": the line number becomes `line` and counts on.
  void FreezeLineNumber(int32_t line);
  void ResumeLineNumber(int32_t line);
  // "EXT_PROGRAM: SECTION" met.
  virtual void BeginExtProgram() {}
  // Writes the text to the current output (nothing when none is open).
  virtual void WriteText(const char* text);
  void WriteText(const std::string& text) { WriteText(text.c_str()); }

  // ---- Messages and names ------------------------------------------------
  // Sends "(<line>)<text>" (cut to 255 characters) for the current line,
  // or the text alone while no line has been read: level kLevelWarning as
  // a warning while the warning budget lasts, every other level as an
  // error; each sent message uses up one of its budget. The line names the
  // current message file name, or the script's path when that is empty; a
  // given non-empty file name takes its place.
  void ReportMessage(int level, const C_CUString& text, const char* fileName = nullptr);
  // ReportMessage of the name, a blank and the reason; a name too long for
  // the record is cut at its front (shown "..." and its end), so the reason
  // always reaches the host whole.
  void ReportNamedMessage(int level, const std::string& name, const char* reason);
  // A message about the whole file `path` (no line): the path goes in the
  // line's file field and the text is the reason alone.
  void ReportFileMessage(int level, const std::string& path, const char* reason);
  // The name, upper-cased, is among the defined names.
  bool IsDefined(const char* name) const;
  // Writes the current logical line unchanged, without the held label,
  // which the line itself carries. Always true.
  bool CopyLineThrough();
  // Writes the held label, if any, and holds it no more.
  void WriteHeldLabel();

  // ---- State, for the family's statements and for tests -----------------
  int32_t GetLineNumber() const { return m_lineNumber; }
  const C_CUString& GetMessageFileName() const { return m_fileName; }
  const C_CUString& GetLine() const { return m_line; }
  int32_t GetErrorBudget() const { return m_errorBudget; }
  int32_t GetWarningBudget() const { return m_warningBudget; }
  const std::set<std::string>& GetDefinedNames() const { return m_symbols; }
  size_t GetIncludeDepth() const;

 protected:
  // The options the block carries, as the chip family reads them.
  virtual I_ModuleStatInfoMgr* GetProjectData(AsmParamBlock* block) = 0;
  virtual void* GetResourceList(AsmParamBlock* block) = 0;
  virtual const char* GetPredefinedNames(AsmParamBlock* block) = 0;
  // The statement parser for this run; null when it cannot be made.
  virtual std::unique_ptr<I_AppParser> CreateParser() = 0;

  // Makes the run's parser (CreateParser); false when none can be made.
  bool PrepareParser();
  // One logical line (ending in "\n"): parsed with the run's parser, then
  // processed. The result of ProcessStatement.
  bool TranslateLine(const C_CUString& line);
  // One parsed line: preprocessing, then the statement of its kind.
  virtual bool ProcessStatement();
  // A statement kind this class does not handle. Base: nothing, true.
  virtual bool DispatchStatement(int kind, const C_CUString& operand, const C_CUString& second);
  // Every labelled line, with its label. Base: true.
  virtual bool OnLabel(const C_CUString& label);
  // Written at the end of every run, after the trailer lists. Base: nothing.
  virtual void WriteExtProgramSection() {}
  // Forgets the block, closes (and discards) every open file and empties
  // the lists of the run.
  virtual void Close();
  // Conditional blocks and defined names; turns statements inside a false
  // block into copied lines.
  virtual void PreprocessLine();
  // Whether PLAY statements use play-by-index (then sentence labels
  // without "_$...$_" are not declared external). Base: false.
  virtual bool UsesPlayByIndex() { return false; }

  // For a statement that takes the lines after its own (a data table): the
  // next logical line of the current source (GetLine), and putting it back
  // so that the main loop reads it again (only the last line read).
  bool ReadFollowingLine() { return ReadLogicalLine(); }
  void UnreadLine();
  // The file the name stands for: the name itself when it has a folder
  // part, else the first search folder that holds it.
  bool FindIncludeFile(const C_CUString& name, std::string* path) const;

  // The statements every family shares.
  bool Include(const C_CUString& name);
  bool WriteChip(const C_CUString& operand);
  bool WriteDirectiveComment(const char* keyword, const C_CUString& operand);

  // Lists that the family's statements fill and the trailers write.
  void AddDependency(const C_CUString& path);   // once, without regard to case
  // AddDependency of a path already in upper case (ASCII letters).
  void AddUpperCaseDependency(const std::string& upper);
  std::vector<C_CUString> m_dependencies;
  std::vector<C_CUString> m_audioExternals;
  std::vector<C_CUString> m_sentenceLabels;

  AsmParamBlock* m_block = nullptr;
  platform::HMODULE m_module = nullptr;
  I_ModuleStatInfoMgr* m_projectData = nullptr;
  void* m_resourceList = nullptr;
  C_CUStringList m_searchFolders;

 private:
  struct IncludeLevel;

  bool OpenScript();
  bool ReadLogicalLine();
  bool ReadPhysicalLine(std::string* text, bool* loneCr);
  void CountPhysicalLine(bool loneCr);
  static bool IsContinuable(const std::string& text);
  bool InFalseBlock() const;
  void PreprocessCopiedLine();
  void PreprocessStatementLine();
  bool IsLoneBlockWord() const;
  void ResetStatement();
  bool IsAlreadyIncluded(const std::string& path) const;
  bool PopInclude();
  bool FinishOutput(C_AppOutput* output);
  void WriteAudioExternals();
  void WriteSentenceLabels();
  void HandBackLists();
  void WriteLabelDump() const;
  void SendMessageLine(int level, std::string text, const char* file, int32_t line);
  // The characters an output line's text holds (its record's 256 bytes).
  static constexpr size_t kMessageTextMax = 255;

  std::string m_sourcePath;      // the block's script path
  C_CUString m_fileName;         // file named in messages
  C_CUString m_line;             // current logical line, ending in "\n"
  int32_t m_lineNumber = 0;
  int32_t m_messageLevel = 0;
  int32_t m_physicalLines = 0;   // physical lines in the current logical line
  int32_t m_loneCrLine = 0;      // the line number of its first lone CR, 0: none
  long m_lineOffset = -1;        // where the current logical line starts
  // Where the next line of m_source starts: counted from the bytes each
  // read takes, so that marking a line's place asks the system nothing
  // (a position asked of the stream costs a seek call, once per line).
  long m_sourceOffset = 0;
  bool m_lineFrozen = false;
  bool m_readFailed = false;
  C_CUString m_operand;
  C_CUString m_second;           // label text or second operand
  C_CUString m_comment;
  std::string m_pending;
  size_t m_pendingLabelSize = 0;  // the label's length at the head of m_pending
  std::string m_heldLabel;        // a label held for the statement's first write
  int m_kind = kKindNone;
  int32_t m_errorBudget = 0;
  int32_t m_warningBudget = 0;

  FILE* m_source = nullptr;
  std::unique_ptr<C_AppOutput> m_output;
  std::vector<IncludeLevel> m_includes;
  std::vector<std::string> m_includedPaths;
  std::unique_ptr<I_AppParser> m_parser;

  std::vector<int> m_conditions;   // 0 false, 1 true, 2 decided by the assembler
  std::set<std::string> m_symbols; // defined names, upper-cased, in byte order
  std::unordered_set<std::string> m_dependencyKeys;  // m_dependencies upper-cased, for AddDependency
};
