#include "translator/AppBase.h"
#include "translator/AppText.h"

#include "common/CUUtil.h"
#include "common/LineEnds.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstdlib>
#include <cstring>

// ---- Result lists ------------------------------------------------------
// The include and dependency lists live in the library's static storage:
// the parameter block points at them after a run, and the caller copies
// them before the next run or before it unloads the library.
namespace {
std::string g_includeList;
std::string g_dependencyList;

void AppendListItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

// Separators of the preprocessor's words.
constexpr const char* kWordSeparators = " \t.,|&#\n:";
constexpr const char* kExternSeparators = " \t,\n";

// Splits a text into words as strtok would: skips leading separators,
// takes the word, and steps over the one separator that ended it. The
// separator set may change from word to word.
class C_WordReader {
 public:
  explicit C_WordReader(std::string text) : m_text(std::move(text)) {}
  bool Next(const char* separators, std::string* word) {
    size_t start = m_text.find_first_not_of(separators, m_pos);
    if (start == std::string::npos) {
      m_pos = m_text.size();
      return false;
    }
    size_t end = m_text.find_first_of(separators, start);
    if (end == std::string::npos) end = m_text.size();
    *word = m_text.substr(start, end - start);
    m_pos = end < m_text.size() ? end + 1 : end;
    return true;
  }

 private:
  std::string m_text;
  size_t m_pos = 0;
};

// The line up to its first ';'.
std::string CutComment(const std::string& line) { return line.substr(0, line.find(';')); }

bool SameWord(const std::string& a, const char* b) {
  return platform::CompareNoCase(a.c_str(), b) == 0;
}

bool HasFolderPart(const std::string& name) {
  return name.find_first_of("/\\:") != std::string::npos;
}

// A path as the full native path of the file, in its real case.
std::string FullNativePath(const std::string& path) {
  std::string native = platform::ResolvePathCase(path);
  if (!platform::PathIsAbsolute(native)) native = platform::GetCurrentDirectory() + native;
  return platform::NormalizePath(native);
}

FILE* OpenScriptFile(const std::string& path) {
  if (!platform::FileExists(path)) return nullptr;
  return platform::OpenInputStream(path);
}
}  // namespace

// One ".APP" output: written to a temporary file beside its target and
// renamed into place by Commit. Remembers whether the text written so far
// ends inside a line.
class C_AppOutput {
 public:
  // A folder in the target's place is refused at once.
  bool Open(const std::string& path) {
    m_path = path;
    if (platform::IsDirectory(path)) return false;
    return m_file.Open(path);
  }
  const std::string& Path() const { return m_path; }
  void Write(const char* text, size_t size) {
    if (size == 0) return;
    if (!m_file.Write(text, size)) m_failed = true;
    m_lineOpen = text[size - 1] != '\n';
  }
  bool LineOpen() const { return m_lineOpen; }
  // False when a write, the close or the rename failed; the target then
  // stays as it was.
  bool Commit() {
    if (m_failed) {
      m_file.Discard();
      return false;
    }
    return m_file.Commit();
  }

 private:
  platform::AtomicFile m_file;
  std::string m_path;
  bool m_failed = false;
  bool m_lineOpen = false;
};

// The including file's state while an included file is read.
struct C_AppBase::IncludeLevel {
  FILE* source;
  long sourceOffset;
  std::unique_ptr<C_AppOutput> output;
  C_CUString fileName;
  int32_t lineNumber;
  int32_t physicalLines;
};

C_AppBase::C_AppBase() = default;

C_AppBase::~C_AppBase() { C_AppBase::Close(); }

// ---- Set-up and tear-down ------------------------------------------------

bool C_AppBase::Init(AsmParamBlock* block, platform::HMODULE module) {
  g_includeList.clear();
  g_dependencyList.clear();
  m_lineNumber = 0;
  m_messageLevel = 0;
  m_physicalLines = 0;
  m_lineFrozen = false;
  m_readFailed = false;
  ResetStatement();
  Close();
  m_block = block;
  m_sourcePath = block ? block->sourcePath : "";
  m_fileName = m_sourcePath;
  m_errorBudget = block ? block->errorBudget : 0;
  m_warningBudget = block ? block->warningBudget : 0;
  m_projectData = block ? GetProjectData(block) : nullptr;
  m_resourceList = block ? GetResourceList(block) : nullptr;
  m_searchFolders.RemoveAll();
  if (block) SplitToStringList(block->searchFolders, &m_searchFolders);
  m_module = module;
  m_symbols.clear();
  C_CUStringList names;
  if (block) SplitToStringList(GetPredefinedNames(block), &names);
  for (int32_t i = 0; i < names.GetCount(); ++i) m_symbols.insert(UpperCase(names.GetAt(i)));
  return true;
}

void C_AppBase::Close() {
  m_block = nullptr;
  m_parser.reset();
  if (m_source) std::fclose(m_source);
  m_source = nullptr;
  m_output.reset();  // an uncommitted output is discarded
  for (IncludeLevel& level : m_includes) {
    if (level.source) std::fclose(level.source);
  }
  m_includes.clear();
  m_includedPaths.clear();
  m_conditions.clear();
  m_dependencies.clear();
  m_dependencyKeys.clear();
  m_audioExternals.clear();
  m_sentenceLabels.clear();
}

// ---- The run ---------------------------------------------------------------

bool C_AppBase::Run() {
  if (!m_block || !OpenScript()) return false;
  if (!PrepareParser()) {
    ReportFileMessage(kLevelFile, m_sourcePath, "new C_AppParser() error!");
    Close();
    return false;
  }
  bool result = true;
  for (;;) {
    if (!ReadLogicalLine()) {
      if (m_readFailed) {
        ReportMessage(kLevelFile, "file read error!");
        m_readFailed = false;
        result = false;
      }
      if (m_includes.empty()) break;
      if (!PopInclude()) result = false;
      continue;
    }
    // Out of errors: the rest of the input is read but not translated.
    if (m_errorBudget < 1) continue;
    // The parser and the writers stop at a NUL: what follows it would be
    // lost and the next line joined on. Such a line is refused whole.
    if (m_line.find('\0') != std::string::npos) {
      ReportMessage(kLevelFile, "NUL character in source line!");
      result = false;
      continue;
    }
    // A lone CR would join lines the writer meant apart (a whole file of
    // them reads as one line): the line is refused, named by the physical
    // line that holds the CR.
    if (m_loneCrLine > 0) {
      const int32_t lineNumber = m_lineNumber;
      m_lineNumber = m_loneCrLine;
      ReportMessage(kLevelFile, kLoneCrReason);
      m_lineNumber = lineNumber;
      result = false;
      continue;
    }
    // The reserve lines keep one output line per source line, in the output
    // the line came from (an INCLUDE switches outputs).
    C_AppOutput* lineOutput = m_output.get();
    const int32_t joined = m_physicalLines - 1;
    if (!TranslateLine(m_line)) result = false;
    for (int32_t i = 0; i < joined; ++i) {
      static const char kReserve[] = ";reserve continue line space\n";
      lineOutput->Write(kReserve, sizeof kReserve - 1);
    }
  }
  WriteAudioExternals();
  WriteSentenceLabels();
  WriteExtProgramSection();
  std::fclose(m_source);
  m_source = nullptr;
  if (!FinishOutput(m_output.get())) result = false;
  m_output.reset();
  HandBackLists();
  WriteLabelDump();
  return result;
}

bool C_AppBase::OpenScript() {
  if (!m_sourcePath.empty() && platform::IsDirectory(m_sourcePath)) {
    ReportFileMessage(kLevelFile, m_sourcePath, "is a folder, not a file!");
    return false;
  }
  m_source = OpenScriptFile(m_sourcePath);
  m_sourceOffset = 0;
  if (!m_source) {
    ReportFileMessage(kLevelFile, m_sourcePath, "file not found!");
    return false;
  }
  const std::string outputPath = m_sourcePath + ".APP";
  m_output = std::make_unique<C_AppOutput>();
  if (!m_output->Open(outputPath)) {
    ReportFileMessage(kLevelFile, outputPath, "file open error!");
    std::fclose(m_source);
    m_source = nullptr;
    m_output.reset();
    return false;
  }
  return true;
}

bool C_AppBase::FinishOutput(C_AppOutput* output) {
  if (output->Commit()) return true;
  ReportFileMessage(kLevelFile, output->Path(), "file write error!");
  return false;
}

void C_AppBase::HandBackLists() {
  m_block->dependencyList = g_dependencyList.c_str();
  m_block->includeList = g_includeList.c_str();
}

// A side record of the names defined by the last translation, one a line,
// in the user's own folder of the temporary folder, never in the shared
// folder itself, where another user could put a link under the fixed name.
// Written whole or not at all, replacing whatever is in its place; failure
// (no private folder to be had) is silent.
void C_AppBase::WriteLabelDump() const {
  const std::string folder = platform::GetPrivateTempFolder();
  if (folder.empty()) return;
  platform::AtomicFile dump;
  if (!dump.Open(folder + "aa.label", platform::WriteKind::kBuildOutput)) return;
  for (const std::string& name : m_symbols) {
    if (!dump.Write(name + "\n")) return;
  }
  // The last translation's record goes first: renamed over an existing
  // file, the new one would be forced to the disk on some file systems
  // (ext4), once for every source of a build. Nothing needs the old record
  // kept should the rename fail.
  platform::DeleteFile(folder + "aa.label");
  dump.Commit();
}

// ---- Reading lines -----------------------------------------------------------

// One physical line, whole, with its "\n" (the last line of a file may have
// none). A CR before the line end is dropped; `loneCr` tells whether the
// line held a CR before anything else.
bool C_AppBase::ReadPhysicalLine(std::string* text, bool* loneCr) {
  char* buffer = nullptr;
  size_t capacity = 0;
  const ssize_t length = getline(&buffer, &capacity, m_source);
  if (length < 0) {
    if (std::ferror(m_source)) m_readFailed = true;
    std::free(buffer);
    return false;
  }
  text->assign(buffer, static_cast<size_t>(length));
  std::free(buffer);
  m_sourceOffset += static_cast<long>(length);
  *loneCr = FindLoneCr(*text) != std::string::npos;
  if (text->ends_with("\r\n")) {
    text->erase(text->size() - 2, 1);
  } else if (text->ends_with('\r')) {
    text->pop_back();
  }
  return true;
}

void C_AppBase::CountPhysicalLine(bool loneCr) {
  ++m_physicalLines;
  if (!m_lineFrozen) ++m_lineNumber;
  if (loneCr && m_loneCrLine == 0) m_loneCrLine = m_lineNumber;
}

// A line ending in a backslash continues on the next physical line, unless
// the backslash stands in a comment. A next line shorter than two
// characters (an empty line) ends the joining and is read as a line of its
// own.
bool C_AppBase::ReadLogicalLine() {
  if (!m_source) return false;
  m_line.clear();
  m_physicalLines = 0;
  m_loneCrLine = 0;
  m_lineOffset = m_sourceOffset;
  std::string text;
  bool loneCr = false;
  if (!ReadPhysicalLine(&text, &loneCr)) return false;
  m_line = text;
  CountPhysicalLine(loneCr);
  while (text.size() > 1 && text.ends_with("\\\n") && IsContinuable(text)) {
    const long mark = m_sourceOffset;
    std::string next;
    if (!ReadPhysicalLine(&next, &loneCr)) break;
    if (next.size() < 2) {
      if (std::fseek(m_source, mark, SEEK_SET) == 0) m_sourceOffset = mark;
      break;
    }
    m_line.erase(m_line.size() - 2);
    m_line += next;
    text = std::move(next);
    CountPhysicalLine(loneCr);
  }
  if (!m_line.ends_with('\n')) m_line += '\n';
  return true;
}

// The backslash continues the line unless a ';' before it starts a
// comment: a ';' inside a quoted string (an odd number of unescaped double
// quotes before it) does not.
bool C_AppBase::IsContinuable(const std::string& text) {
  if (text.size() < 3) return true;
  const size_t semicolon = text.rfind(';', text.size() - 3);
  if (semicolon == std::string::npos) return true;
  int quotes = text[0] == '"' ? 1 : 0;
  for (size_t i = 1; i < semicolon; ++i) {
    if (text[i] == '"' && text[i - 1] != '\\') ++quotes;
  }
  return quotes % 2 == 1;
}

void C_AppBase::UnreadLine() {
  if (!m_source || m_lineOffset < 0 || std::fseek(m_source, m_lineOffset, SEEK_SET) != 0) return;
  m_sourceOffset = m_lineOffset;
  if (!m_lineFrozen) m_lineNumber -= m_physicalLines;
  m_lineOffset = -1;
}

void C_AppBase::FreezeLineNumber(int32_t line) {
  m_lineNumber = line;
  m_lineFrozen = true;
}

bool C_AppBase::PrepareParser() {
  m_parser = CreateParser();
  return m_parser != nullptr;
}

bool C_AppBase::TranslateLine(const C_CUString& line) {
  if (&line != &m_line) m_line = line;
  ResetStatement();
  if (m_parser) m_parser->ParseLine(*this, m_line.c_str());
  return ProcessStatement();
}

void C_AppBase::ResumeLineNumber(int32_t line) {
  m_lineNumber = line;
  m_lineFrozen = false;
}

void C_AppBase::ResetStatement() {
  m_kind = kKindNone;
  DropPendingText();
  m_heldLabel.clear();
  m_operand.clear();
  m_second.clear();
  m_comment.clear();
}

// ---- Preprocessing -------------------------------------------------------------

bool C_AppBase::InFalseBlock() const {
  for (int state : m_conditions) {
    if (state == 0) return true;
  }
  return false;
}

void C_AppBase::PreprocessLine() {
  if (m_kind == kKindCopy) {
    PreprocessCopiedLine();
  } else if (m_kind == kKindLabelBit && IsLoneBlockWord()) {
    // "else" or "endif" alone at the start of a line reads as a label; it
    // is the conditional's word all the same (its text is written as is).
    PreprocessCopiedLine();
    m_kind = kKindNone;
  } else {
    PreprocessStatementLine();
  }
}

// A copied line may be a conditional, which the driver follows (and the
// assembler sees unchanged), or a definition, whose name becomes defined.
void C_AppBase::PreprocessCopiedLine() {
  C_WordReader words(CutComment(m_line));
  std::string first, next;
  if (!words.Next(kWordSeparators, &first)) return;
  if (SameWord(first, "ifdef")) {
    m_conditions.push_back(words.Next(kWordSeparators, &next) && IsDefined(next.c_str()) ? 1 : 0);
  } else if (SameWord(first, "ifndef")) {
    m_conditions.push_back(!words.Next(kWordSeparators, &next) || IsDefined(next.c_str()) ? 0 : 1);
  } else if (SameWord(first, "endif")) {
    if (!m_conditions.empty()) m_conditions.pop_back();
  } else if (SameWord(first, "else")) {
    if (!m_conditions.empty() && m_conditions.back() != 2) m_conditions.back() ^= 1;
  } else if (SameWord(first, "if") || SameWord(first, "ifsame") || SameWord(first, "ifnsame")) {
    m_conditions.push_back(2);
  } else if (!InFalseBlock()) {
    if (SameWord(first, "external") || SameWord(first, "extern")) {
      while (words.Next(kExternSeparators, &next)) m_symbols.insert(UpperCase(next));
    } else if (words.Next(kWordSeparators, &next) && SameWord(next, "equ")) {
      m_symbols.insert(UpperCase(first));
    }
  }
}

bool C_AppBase::IsLoneBlockWord() const {
  const std::string text = CutComment(m_line);
  if (text.find(':') != std::string::npos) return false;
  C_WordReader words(text);
  std::string first, next;
  return words.Next(kWordSeparators, &first) && !words.Next(kWordSeparators, &next) &&
         (SameWord(first, "else") || SameWord(first, "endif"));
}

// Inside a false block a statement is not translated: the assembler skips
// the copied line. A labelled one keeps only its label, which the parser
// has already written; its line is ended here so that it does not run
// into the next output line.
void C_AppBase::PreprocessStatementLine() {
  std::string first;
  const bool hasWord = C_WordReader(CutComment(m_line)).Next(kWordSeparators, &first);
  if (InFalseBlock()) {
    if (m_kind & kKindLabelBit) {
      m_kind = kKindNone;
      WriteHeldLabel();
      if (m_output && m_output->LineOpen()) WriteText("\n");
    } else if (m_kind == kKindNone) {
      // nothing was made of the line
    } else if (hasWord && (SameWord(first, "SETDRAWSCREEN") || SameWord(first, "CLRDRAWSCREEN") ||
                           SameWord(first, "INVDRAWSCREEN"))) {
      m_kind = kKindNone;  // the parser has written it already
    } else {
      m_kind = kKindCopy;
    }
    return;
  }
  if ((m_kind & kKindLabelBit) && hasWord) m_symbols.insert(UpperCase(first));
}

size_t C_AppBase::GetIncludeDepth() const { return m_includes.size(); }

bool C_AppBase::IsDefined(const char* name) const {
  return name && m_symbols.count(UpperCase(name)) != 0;
}

// ---- Statements ------------------------------------------------------------------

bool C_AppBase::ProcessStatement() {
  PreprocessLine();
  if (m_kind & kKindLabelBit) {
    OnLabel(m_second);
    m_kind &= ~kKindLabelBit;
  }
  bool result = true;
  switch (m_kind) {
    case kKindNone:
      break;
    case kKindCopy:
      result = CopyLineThrough();
      break;
    case kKindInclude:
      result = Include(m_operand);
      break;
    case kKindMidiChannel:
      result = WriteDirectiveComment("MIDICHANNEL", m_operand);
      break;
    case kKindSpeechChannel:
      result = WriteDirectiveComment("SPEECHCHANNEL", m_operand);
      break;
    case kKindTempo:
      result = WriteDirectiveComment("TEMPO", m_operand);
      break;
    case kKindChip:
      result = WriteChip(m_operand);
      break;
    case kKindSampleRate:
      result = WriteDirectiveComment("SAMPLERATE", m_operand);
      break;
    default:
      result = DispatchStatement(m_kind, m_operand, m_second);
      break;
  }
  // A statement that wrote nothing still leaves its label.
  WriteHeldLabel();
  m_kind = kKindNone;
  return result;
}

bool C_AppBase::DispatchStatement(int, const C_CUString&, const C_CUString&) { return true; }

bool C_AppBase::OnLabel(const C_CUString&) { return true; }

void C_AppBase::FlushPendingText() {
  const bool statementFollows = (m_kind & ~kKindLabelBit) != kKindNone;
  if (statementFollows && m_pendingLabelSize != 0 && m_pendingLabelSize == m_pending.size()) {
    m_heldLabel = m_pending;
  } else {
    WriteText(m_pending);
  }
  DropPendingText();
}

bool C_AppBase::CopyLineThrough() {
  m_heldLabel.clear();
  WriteText(m_line);
  return true;
}

void C_AppBase::WriteHeldLabel() {
  if (m_heldLabel.empty()) return;
  const std::string label = std::move(m_heldLabel);
  m_heldLabel.clear();
  WriteText(label);
}

void C_AppBase::WriteText(const char* text) {
  WriteHeldLabel();
  if (m_output && text) m_output->Write(text, std::strlen(text));
}

// The channel, tempo and sample-rate statements become comments: the
// assembler has nothing to do with them.
bool C_AppBase::WriteDirectiveComment(const char* keyword, const C_CUString& operand) {
  C_CUString line;
  line.Format(";\t%s\t%s\n", keyword, operand.c_str());
  WriteText(line);
  return true;
}

bool C_AppBase::WriteChip(const C_CUString& operand) {
  static const char* const kChipBodies[] = {"R720", "R830C", "R640", "K640", "K720L",
                                            "K630", "K720", "R390", "K390", "K310",
                                            "R680", "R6902", "R380", "R6502Based"};
  for (const char* body : kChipBodies) {
    if (operand.CompareNoCase(body) == 0) {
      WriteText("\tCHIP\t65C02\n");
      return true;
    }
  }
  ReportMessage(kLevelLibrary, "Not support chip body");
  return false;
}

// ---- Include files ---------------------------------------------------------------

// A name with a folder part is taken as written; a bare name is looked for
// in each search folder in order. The path found is full and in the file's
// real case.
bool C_AppBase::FindIncludeFile(const C_CUString& name, std::string* path) const {
  if (name.empty()) return false;
  if (HasFolderPart(name)) {
    if (!platform::FileExists(name)) return false;
    *path = FullNativePath(name);
    return true;
  }
  for (int32_t i = 0; i < m_searchFolders.GetCount(); ++i) {
    const std::string candidate = platform::PathAppend(m_searchFolders.GetAt(i), name);
    if (platform::FileExists(candidate)) {
      *path = FullNativePath(candidate);
      return true;
    }
  }
  return false;
}

// Each file is included once per run; the script itself counts as
// included (its output is open). Whole paths are compared, without regard
// to case.
bool C_AppBase::IsAlreadyIncluded(const std::string& path) const {
  if (platform::SamePathText(path, FullNativePath(m_sourcePath))) return true;
  for (const std::string& included : m_includedPaths) {
    if (platform::SamePathText(path, included)) return true;
  }
  return false;
}

// Opens the included file and its output, then switches to them; the
// including file goes on when the included one ends. When either cannot be
// opened, nothing is switched: the INCLUDE line is written as it stands and
// the including file goes on at once.
bool C_AppBase::Include(const C_CUString& name) {
  const std::string asWritten = "\tINCLUDE\t" + name + "\n";
  std::string path;
  if (!FindIncludeFile(name, &path)) {
    WriteText(asWritten);
    ReportNamedMessage(kLevelFile, name, "include file not found!");
    return false;
  }
  if (IsAlreadyIncluded(path)) {
    WriteText(asWritten);
    ReportNamedMessage(kLevelFile, name, "file include again!");
    return false;
  }
  FILE* source = OpenScriptFile(path);
  if (!source) {
    WriteText(asWritten);
    ReportNamedMessage(kLevelFile, path, "open file error!");
    return false;
  }
  const std::string outputPath = path + ".APP";
  auto output = std::make_unique<C_AppOutput>();
  if (!output->Open(outputPath)) {
    std::fclose(source);
    WriteText(asWritten);
    ReportNamedMessage(kLevelFile, outputPath, "open file error!");
    return false;
  }
  m_includedPaths.push_back(path);
  AppendListItem(g_includeList, path);
  WriteText("\tINCLUDE\t\"" + outputPath + "\"\n");
  m_includes.push_back(
      {m_source, m_sourceOffset, std::move(m_output), m_fileName, m_lineNumber, m_physicalLines});
  m_source = source;
  m_sourceOffset = 0;
  m_output = std::move(output);
  m_fileName = path;
  m_lineNumber = 0;
  return true;
}

// The included file is done: its output is put in place and the including
// file goes on where it stopped.
bool C_AppBase::PopInclude() {
  IncludeLevel level = std::move(m_includes.back());
  m_includes.pop_back();
  std::fclose(m_source);
  std::unique_ptr<C_AppOutput> done = std::move(m_output);
  m_source = level.source;
  m_sourceOffset = level.sourceOffset;
  m_output = std::move(level.output);
  m_fileName = level.fileName;
  m_lineNumber = level.lineNumber;
  m_physicalLines = level.physicalLines;
  return FinishOutput(done.get());
}

// ---- Trailers and messages -----------------------------------------------------------

void C_AppBase::AddDependency(const C_CUString& path) {
  if (m_dependencyKeys.insert(UpperCase(path)).second) m_dependencies.push_back(path);
}

void C_AppBase::AddUpperCaseDependency(const std::string& upper) {
  if (m_dependencyKeys.insert(upper).second) m_dependencies.emplace_back(upper);
}

void C_AppBase::WriteAudioExternals() {
  WriteText(";**The following is audio external**\n");
  for (const C_CUString& name : m_audioExternals) WriteText(".EXTERNAL " + name + "\n");
  for (const C_CUString& path : m_dependencies) AppendListItem(g_dependencyList, path);
}

void C_AppBase::WriteSentenceLabels() {
  WriteText(";**The following is sentence label**\n");
  for (const C_CUString& label : m_sentenceLabels) {
    const bool unique = label.find("_$") != std::string::npos && label.find("$_") != std::string::npos;
    if (unique || !UsesPlayByIndex()) WriteText(".EXTERNAL " + label + "\n");
  }
}

// The line number leads the text, as the host's output window shows it; a
// message about no line in particular carries none.
void C_AppBase::ReportMessage(int level, const C_CUString& text, const char* fileName) {
  const char* file = (fileName && *fileName) ? fileName : m_fileName.c_str();
  if (!*file) file = m_sourcePath.c_str();
  C_CUString line;
  if (m_lineNumber > 0) line.Format("(%d)", m_lineNumber);
  SendMessageLine(level, line + text, file, m_lineNumber);
}

// The name comes first, as the messages of an include have it. A name too
// long for the record gives up its front (marked "..."), never the reason,
// so the line still says what failed and for which file.
void C_AppBase::ReportNamedMessage(int level, const std::string& name, const char* reason) {
  C_CUString line;
  if (m_lineNumber > 0) line.Format("(%d)", m_lineNumber);
  const int kind = level == kLevelWarning ? OUTPUT_WARNING : OUTPUT_ERROR;
  const size_t used = OutputKindPrefix(kind).size() + line.size() + 1 + std::strlen(reason);
  const size_t room = used < kMessageTextMax ? kMessageTextMax - used : 0;
  std::string shown = name;
  if (shown.size() > room) {
    static constexpr char kCut[] = "...";
    const size_t keep = room > sizeof kCut - 1 ? room - (sizeof kCut - 1) : 0;
    shown = kCut + shown.substr(shown.size() - keep);
  }
  ReportMessage(level, shown + " " + reason);
}

// A message about a whole file names it in the record's file field, so that
// a long path never pushes the reason out of the text.
void C_AppBase::ReportFileMessage(int level, const std::string& path, const char* reason) {
  SendMessageLine(level, reason, path.c_str(), 0);
}

void C_AppBase::SendMessageLine(int level, std::string text, const char* file, int32_t line) {
  m_messageLevel = level;
  const bool warning = level == kLevelWarning;
  if (warning && m_warningBudget <= 0) return;
  if (text.size() > kMessageTextMax) text.resize(kMessageTextMax);
  SendOutputLine(m_block ? m_block->hwndOwner : nullptr, warning ? OUTPUT_WARNING : OUTPUT_ERROR,
                 text.c_str(), file, line);
  if (warning) {
    --m_warningBudget;
  } else {
    --m_errorBudget;
  }
}
