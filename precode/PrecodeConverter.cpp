#include "precode/PrecodeConverter.h"

#include "precode/OtpImage630.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// Interactive answers and their positions on the command line. The
// positions are fixed: the customer ID's argument is taken even when the
// OBJ has no customer ID and the question is skipped.
enum AnswerIndex : size_t {
  kAnswerObj = 0,
  kAnswerSpeechIc = 1,
  kAnswerTarget = 2,
  kAnswerCustomerId = 3,
  kAnswerPassword = 4,
  kAnswerCpTest = 5,
  kAnswerCount = 6,
};

// Code printed with the speech IC refusal of the dialogue.
constexpr unsigned kSpeechIcRefused = 0x1;
constexpr size_t kUserNameMax = 17;
constexpr const char* kVersionFile = "VER_K630LP.txt";
constexpr const char* kVersionUrl = "https://updates.precode.example/K630LP/VER_K630LP.txt";

const char* const kCallerNames[] = {"Explorer", "DevEnv", "VaIDE", "Cuesheet", "VaCmd"};

bool ContainsNoCase(const std::string& text, const char* word) {
  return strcasestr(text.c_str(), word) != nullptr;
}

// Path texts accept '\' as well as '/'.
std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ConverterFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string ConverterUpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

bool ConverterIsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Removes a file (or a link); never a folder, so an output name that a
// folder occupies keeps it.
void RemoveFile(const std::string& path) {
  struct stat st {};
  if (!path.empty() && lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
}

// The build date "Mmm dd yyyy" and time "hh:mm:ss" as a local calendar time.
time_t BuildCalendarTime(const std::string& date, const std::string& time) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  struct tm t {};
  char month[4] = {};
  if (std::sscanf(date.c_str(), "%3s %d %d", month, &t.tm_mday, &t.tm_year) != 3) return 0;
  const char* at = std::strstr(kMonths, month);
  t.tm_mon = at ? static_cast<int>(at - kMonths) / 3 : 0;
  t.tm_year -= 1900;
  std::sscanf(time.c_str(), "%d:%d:%d", &t.tm_hour, &t.tm_min, &t.tm_sec);
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace

int DetectCallerKind(const std::string& parentImageName) {
  for (int kind = 0; kind < 5; ++kind)
    if (ContainsNoCase(parentImageName, kCallerNames[kind])) return kind;
  return kCallerExplorer;
}

C_PrecodeConverter::C_PrecodeConverter(I_PrecodeEnv& env) : m_env(env), m_console(env) {}

int C_PrecodeConverter::Run(const std::vector<std::string>& argv) {
  m_diagnostic = m_env.Diagnostic();
  m_programPath = m_env.ProgramPath();
  m_programName = FileNameOf(m_programPath);
  m_programFolder = ConverterFolderOf(m_programPath);
  m_args.assign(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());

  TraceArguments(argv);
  // A refusal is a failure: the build takes exit code 0 for a done job.
  if (m_env.IsNetworkPath(m_programFolder)) {
    m_console.Err("This EXE can only run at local disk path.\n(NO supported current path: %s)\n",
                  m_programFolder.c_str());
    return 1;
  }
  m_workFolder = m_programFolder;
  m_customEdition = strncasecmp(m_programName.c_str(), "K630LP", 6) == 0;
  if (m_diagnostic) CheckOnlineVersion();
  ShowBanner();

  m_kind = ChooseCallerKind();
  if (m_kind == kCallerVaIde || m_kind == kCallerVaCmd) return RunBatch();
  if (m_kind == kCallerCuesheet) return 1;
  return RunInteractive();
}

void C_PrecodeConverter::TraceArguments(const std::vector<std::string>& argv) {
  std::string block;
  char line[512];
  std::snprintf(line, sizeof line, "=== %s: Total %d arguments === START.\n", m_programName.c_str(),
                static_cast<int>(argv.size()));
  block += line;
  for (size_t i = 0; i < argv.size(); ++i) {
    std::snprintf(line, sizeof line, "[%d]{%s}\n", static_cast<int>(i), argv[i].c_str());
    block += line;
  }
  std::snprintf(line, sizeof line, "=== %s: Total %d arguments === STOP.\n", m_programName.c_str(),
                static_cast<int>(argv.size()));
  block += line;
  if (block.size() > 4092) block.resize(4092);
  m_env.DebugOutput(block);
}

void C_PrecodeConverter::ShowBanner() {
  std::string user = m_env.UserName().substr(0, kUserNameMax);
  if (m_customEdition)
    m_env.ConsoleCommand("TITLE C3E271 Pre-code @ " + user);
  else
    m_env.ConsoleCommand("TITLE K640LP Pre-code @ " + user);
  m_env.ConsoleCommand("CLS");
  const std::string stars(78, '*');
  m_console.ErrColor(kAttrBanner, "%s\n", stars.c_str());
  m_console.ErrColor(kAttrBanner, "*                   SPEECH Technical OBJ => HEX For HVPR  %-*s *\n",
                     18, user.c_str());
  if (m_customEdition)
    m_console.ErrColor(kAttrBanner,
                       "*                       C3E271 (K630LP320 / K720LP322)                       *\n");
  else
    m_console.ErrColor(kAttrBanner,
                       "*           C3E2B8 (K640LP330 / K720LP330 / K720LP200 / K720LP080)           *\n");
  m_console.ErrColor(kAttrBanner, "*                     Build Time : %s %s                      *\n",
                     m_env.BuildDate().c_str(), m_env.BuildTime().c_str());
  m_console.ErrColor(kAttrBanner, "%s\n", stars.c_str());
}

// Compares the published version number with the build time. Without a
// download there is nothing to compare, and nothing is printed.
void C_PrecodeConverter::CheckOnlineVersion() {
  const time_t built = BuildCalendarTime(m_env.BuildDate(), m_env.BuildTime());
  const std::string local = m_programFolder + kVersionFile;
  if (!PathExists(local)) {
    C_OutputFile out;
    if (out.Create(local)) {
      out.Print("%" PRIX64, static_cast<uint64_t>(built));
      out.Close();
    }
  }
  std::string cached, reason;
  if (!m_env.DownloadToCache(kVersionUrl, &cached, &reason)) {
    m_env.DebugOutput((reason.empty() ? std::string("Unknown error.") : reason) + "\n");
    return;
  }
  long long published = 0;
  if (FILE* f = std::fopen(cached.c_str(), "rb")) {
    if (std::fscanf(f, "%lld", &published) != 1) published = 0;
    std::fclose(f);
  }
  std::remove(cached.c_str());
  const long long ours = static_cast<long long>(built);
  if (published > ours)
    m_console.ErrColor(kAttrVersion, " New version is available! \n");
  else if (published == ours)
    m_console.ErrColor(kAttrGreen, "Current version is up-to-date. \n");
  else
    m_console.ErrColor(kAttrVaIde, " Online data is out-of-date. \n");
}

int C_PrecodeConverter::ChooseCallerKind() {
  int kind = kCallerNone;
  if (!m_args.empty()) {
    const std::string parent = m_env.ParentImageName();
    kind = DetectCallerKind(parent);
    if (kind == kCallerDevEnv) {
      m_console.Err("Caller is [%s].\n", parent.c_str());
      m_env.ConsoleCommand("timeout 30");
    }
  }
  // Argument counts here are those after the program, so that the build's
  // own command line (OBJ and variant) still finds the marker file.
  if (m_diagnostic && m_args.size() == 2 && kind != kCallerDevEnv && kind != kCallerVaIde &&
      m_env.AskYesNo("Run as VaIDE?", m_programName))
    return kCallerVaIde;
  if (m_args.size() <= 2 && kind != kCallerVaIde &&
      PathExists(m_programFolder + StemOf(m_programName) + ".VaIDE")) {
    kind = kCallerVaIde;
    m_console.OutColor(kAttrVaIde, "Run as being called by VaIDE. \n");
  }
  return kind;
}

// ---- Steps shared by both modes ------------------------------------------

// The working folder becomes the OBJ's folder, and the OBJ is named by its
// file name from then on.
void C_PrecodeConverter::SetObjName(const std::string& given) {
  const std::string path = NativePath(given);
  const std::string folder = ConverterFolderOf(path);
  if (!folder.empty()) m_workFolder = folder[0] == '/' ? folder : m_workFolder + folder;
  m_objName = FileNameOf(path);
  m_objPath = m_workFolder + m_objName;
}

bool C_PrecodeConverter::ObjExists() const { return ConverterIsRegularFile(m_objPath); }

bool C_PrecodeConverter::OpenAndCheckObj() {
  if (!m_obj.OpenObjFile(m_objPath, m_objName, m_console, m_diagnostic)) return false;
  if (!m_obj.VerifyObjChecksum()) {
    m_console.Err("\n%s Data Format Has Problem CheckSum Error !\n", m_objName.c_str());
    m_console.Beep();
    return false;
  }
  return true;
}

bool C_PrecodeConverter::SelectChipRecord() {
  m_record = FindChipRecord(m_chipId);
  if (!m_record) return false;
  if (!m_record->imageLength || !m_record->optionBase || !m_record->targetChipId ||
      m_record->imageLength != m_obj.ImageLength())
    return false;
  // The vendor's file is kept from accidental edits.
  const std::string local = m_workFolder + kTestCodeFile630;
  struct stat st {};
  if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    chmod(local.c_str(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));

  if (m_kind == kCallerVaIde) {
    m_testCode.UseInnerTestCode();
    if (m_diagnostic) m_console.ErrColor(kAttrVersion, "Convert with inner test code data.\n");
    return true;
  }
  const std::string path = FindTestCodeFile(kTestCodeFile630, m_workFolder, m_programFolder);
  if (path.empty()) {
    m_console.Err("\n%s File Name Not Exists !!\n", kTestCodeFile630);
    return false;
  }
  if (m_diagnostic) m_console.ErrColor(kAttrVersion, "Convert with test code file:%s\n", path.c_str());
  return m_testCode.LoadTestCode(path, m_console);
}

bool C_PrecodeConverter::SelectAndLoad() {
  if (SelectChipRecord()) return true;
  m_console.Err("\n%s File Cannot Match Speech IC %s Test Code Size !\n", kTestCodeFile630,
                m_speechIc.c_str());
  m_console.Beep();
  return false;
}

// The output names, formed once the job gets to its outputs: from then on
// a failed job removes them.
void C_PrecodeConverter::FormOutputNames() {
  NameOutputs();
  m_namesFormed = true;
}

void C_PrecodeConverter::NameOutputs() {
  const std::string base = m_workFolder + StemOf(m_objName);
  m_binPath = base + ".bin";
  m_hexPath = base + ".hex";
  m_si8Path = base + ".si8";
  m_noLockPath = base + ".NoLock";
  m_rowPath = base + ".row";
  m_listingPath = base + ".p";
  m_tPath = base + ".t";
}

// An OBJ that bears the name of one of its own outputs would be cut to
// nothing when that output is created (or removed as a stale .bin), and a
// failed job would remove it: such an OBJ is refused before any output is
// touched.
bool C_PrecodeConverter::ObjNamedLikeAnOutput() {
  NameOutputs();
  const std::string outputs[] = {m_binPath, m_hexPath, m_si8Path, m_noLockPath, m_rowPath,
                                 m_listingPath, m_tPath, ChecksumFileName(m_hexPath, 1),
                                 ChecksumFileName(m_hexPath, 2), ChecksumFileName(m_binPath, 2)};
  for (const std::string& output : outputs) {
    if (output != m_objPath) continue;
    m_console.Err("\n%s cannot be converted: it bears the name of one of its own output files.\n",
                  m_objName.c_str());
    m_console.Beep();
    return true;
  }
  return false;
}

// Names the output that cannot be created, and why (a folder of that
// name, a missing folder).
void C_PrecodeConverter::ReportCannotCreate(const std::string& path, int error) {
  m_console.Err("Cannot Open File.\n  -> %s\n", path.c_str());
  m_console.Err("  (%s)\n", std::strerror(error));
}

// The .bin comes first; without it the run ends at once.
bool C_PrecodeConverter::CreateBin() {
  if (m_bin.Create(m_binPath)) return true;
  ReportCannotCreate(m_binPath, errno);
  m_console.Beep();
  return false;
}

bool C_PrecodeConverter::CreateTextOutputs() {
  struct Output {
    C_OutputFile& file;
    const std::string& path;
  };
  const Output outputs[] = {{m_hex, m_hexPath},     {m_si8, m_si8Path},   {m_noLock, m_noLockPath},
                            {m_row, m_rowPath},     {m_listing, m_listingPath}};
  for (const Output& o : outputs)
    if (!o.file.Create(o.path)) {
      ReportCannotCreate(o.path, errno);
      return false;
    }
  return true;
}

std::vector<C_OutputFile*> C_PrecodeConverter::Outputs() {
  return {&m_bin, &m_hex, &m_si8, &m_noLock, &m_row, &m_listing, &m_t, &m_hexChk, &m_hexSumChk, &m_binChk};
}

bool C_PrecodeConverter::FinishChecked(C_OutputFile& file) {
  if (file.Finish()) return true;
  m_console.Err("\n%s File Can't Write to Disk !!\n", file.Path().c_str());
  m_console.Beep();
  return false;
}

// Every output's close is checked: a short file must not end a done job.
// The files keep their temporary names until the job is done.
bool C_PrecodeConverter::FinishOutputs() {
  bool ok = true;
  for (C_OutputFile* f : Outputs())
    if (!FinishChecked(*f)) ok = false;
  m_obj.Close();
  return ok;
}

// The job is done: every finished output takes its name, the checksum
// files last, so that a checksum file never stands beside an older file
// than the one it sums.
bool C_PrecodeConverter::CommitOutputs() {
  for (C_OutputFile* f : Outputs())
    if (!f->Commit()) {
      m_console.Err("\n%s File Can't Write to Disk !!\n", f->Path().c_str());
      m_console.Beep();
      return false;
    }
  return true;
}

void C_PrecodeConverter::CloseAll() {
  for (C_OutputFile* f : Outputs()) f->Discard();
  m_obj.Close();
}

// The same list in both modes: a failed batch run also takes away the text
// outputs of an earlier dialogue, which no longer belong to the rebuilt OBJ.
void C_PrecodeConverter::RemoveOutputs() {
  if (!m_namesFormed) return;
  for (const std::string* p : {&m_hexPath, &m_listingPath, &m_binPath, &m_si8Path, &m_noLockPath, &m_rowPath,
                               &m_tPath})
    RemoveFile(*p);
  RemoveFile(ChecksumFileName(m_binPath, 2));
  RemoveFile(ChecksumFileName(m_hexPath, 1));
  RemoveFile(ChecksumFileName(m_hexPath, 2));
}

// The checksum file of a finished output, read under its temporary name.
bool C_PrecodeConverter::WriteSums(const C_OutputFile& file, int mode, C_OutputFile& sumFile) {
  return WriteChecksumFile(file.Path(), file.ReadPath(), mode, m_workFolder, m_console, sumFile);
}

void C_PrecodeConverter::ReportJobFailed() {
  CloseAll();
  RemoveOutputs();
  m_console.OutColor(kAttrError, "\nJob failed. ");
}

bool C_PrecodeConverter::RefuseSpeechIc(const std::string& name, unsigned code) {
  m_console.Err("\nSpeech IC %s is not accepted or doesn't match the obj file. (0x%X) \n",
                name.c_str(), code);
  m_console.Beep();
  return false;
}

// The target OTP IC, not the speech IC, is what does not fit the OBJ: the
// message names it and the chip the OBJ was made for.
bool C_PrecodeConverter::RefuseTarget(const std::string& target) {
  m_console.Err("\nTarget OTP IC %s doesn't match the obj file (made for %s). \n", target.c_str(),
                m_obj.SpeechIcName().c_str());
  m_console.Beep();
  return false;
}

// ---- Interactive mode -----------------------------------------------------

// The answer at a fixed position: from the command line (echoed) or read
// from the console. False at the end of the console input.
bool C_PrecodeConverter::Answer(size_t index, const char* prompt, std::string* answer,
                                int attribute) {
  m_console.Err("%s", prompt);
  if (attribute != kAttrNormal) m_env.SetColor(m_env.Err(), attribute);
  bool got = true;
  if (index < m_args.size()) {
    *answer = m_args[index];
    m_console.Err("%s\n", answer->c_str());
  } else {
    got = m_console.ReadWord(answer);
  }
  if (attribute != kAttrNormal) m_env.SetColor(m_env.Err(), kAttrNormal);
  return got;
}

int C_PrecodeConverter::RunInteractive() {
  Job job = InteractiveJob();
  if (job == Job::ExitAtOnce) return 1;
  if (job == Job::Done) {
    m_console.OutColor(kAttrJobDone, "\nJob done. ");
  } else {
    ReportJobFailed();
  }
  // All six answers on the command line: nobody may be at the console.
  if (m_args.size() >= kAnswerCount)
    m_env.ConsoleCommand(job == Job::Done ? "TIMEOUT 1" : "TIMEOUT 30");
  else
    m_env.ConsoleCommand("PAUSE");
  m_workFolder = m_programFolder;
  m_env.SetErrorLevel(job == Job::Done ? "0" : "1");
  return job == Job::Done ? 0 : 1;
}

C_PrecodeConverter::Job C_PrecodeConverter::InteractiveJob() {
  // The end of the console input before the questions are answered fails
  // the job: a converter started without a console must never wait.
  auto noAnswer = [this] {
    m_console.Err("\nNo answer: the input has ended.\n");
    m_console.Beep();
    return Job::Failed;
  };
  std::string answer;
  if (!Answer(kAnswerObj, "\tType *.OBJ File Name : ", &answer)) return noAnswer();
  SetObjName(answer);
  if (!ObjExists()) {
    m_console.Err("\n%s File Name Not Exists !!\n", m_objName.c_str());
    m_console.Beep();
    return Job::Failed;
  }
  if (ObjNamedLikeAnOutput()) return Job::Failed;
  if (!OpenAndCheckObj()) return Job::Failed;

  if (!Answer(kAnswerSpeechIc, "\tType  OBJ  Speech IC : ", &answer)) return noAnswer();
  m_speechIc = ConverterUpperCase(answer);
  if (!SpeechIcNameToChipId(m_speechIc, m_objName, m_console, &m_chipId, &m_customCode)) {
    RefuseSpeechIc(m_speechIc, kSpeechIcRefused);
    return Job::Failed;
  }

  if (!Answer(kAnswerTarget, "\tType Target\tOTP  IC : ", &answer, kAttrBanner)) return noAnswer();
  const std::string target = ConverterUpperCase(answer);
  if (!m_customEdition && (target.rfind("K630LP", 0) == 0 || target.rfind("K720LP", 0) == 0)) {
    RefuseSpeechIc(target, kSpeechIcRefused);
    return Job::Failed;
  }
  if (!OtpIcNameToTargetId(target, m_console, &m_targetId)) return Job::Failed;
  // The OBJ must be made for the chip that the target OTP IC stands in for.
  // The speech IC's own chip ID cannot serve: the K720LP parts have IDs
  // that no OBJ carries, yet they program OBJs of their 630 counterparts.
  if (m_targetId != (m_obj.ChipId() & kObjChipIdMask)) {
    RefuseTarget(target);
    return Job::Failed;
  }
  if (strncasecmp(m_speechIc.c_str(), target.c_str(), 5) != 0) {
    m_console.ErrColor(kAttrError, "\nERROR: Cannot apply [%s] to [%s].", m_speechIc.c_str(),
                       target.c_str());
    return Job::Failed;
  }
  if (!SelectAndLoad()) return Job::Failed;

  if (!m_obj.CustomerId().empty()) {
    if (!Answer(kAnswerCustomerId, "\tType Customer ID : ", &answer)) return noAnswer();
    if (strcasecmp(answer.c_str(), m_obj.CustomerId().c_str()) != 0) {
      m_console.Err("\nCustomer ID %s doesn't match the obj file.\n", answer.c_str());
      m_console.Beep();
      return Job::Failed;
    }
  }
  // The password is the OBJ's checksum word; the diagnostic mode shows it.
  char prompt[64];
  if (m_diagnostic)
    std::snprintf(prompt, sizeof prompt, "\tType  OBJ  Password [%X] : ", unsigned(m_obj.ChecksumWord()));
  else
    std::snprintf(prompt, sizeof prompt, "\tType  OBJ  Password : ");
  if (!Answer(kAnswerPassword, prompt, &answer)) return noAnswer();
  if (ParseHex16(answer) != m_obj.ChecksumWord()) {
    m_console.Err("\nOBJ Password %s is not correct !\n", answer.c_str());
    m_console.Beep();
    return Job::Failed;
  }

  m_cpChoice = -1;
  if (Answer(kAnswerCpTest, "\tType CP Test Program (0 or 1) : ", &answer)) {
    char* end = nullptr;
    long v = std::strtol(answer.c_str(), &end, 10);
    if (end != answer.c_str() && *end == '\0' && v >= -1 && v <= 0x7FFFFFFF) m_cpChoice = static_cast<int>(v);
  }
  return ConvertInteractive();
}

C_PrecodeConverter::Job C_PrecodeConverter::ConvertInteractive() {
  m_console.Err("\nPass ! Pass ! \n");
  m_console.Err("\nSPEECH IC BODY: %s\t OBJ SIZE=%" PRIu64 "K\n", m_speechIc.c_str(),
                m_obj.FileSize() * 8 / 1024);
  FormOutputNames();
  if (!CreateBin()) return Job::ExitAtOnce;
  if (!CreateTextOutputs()) return Job::Failed;

  // Option word and listing, the image into .bin, .hex and .NoLock, the
  // .hex read back, its side files, and the verification against the OBJ.
  m_option.BuildMaskOption630(m_obj.MaskOption(), false, m_record->optionBase, m_objName, m_console);
  if (!m_option.PrintMaskOption630(m_option.Word(), m_listing, m_console)) {
    if (m_listing.Failed()) FinishChecked(m_listing);
    return Job::Failed;
  }
  C_OtpImage630 image(m_obj, m_testCode, m_option, false, m_console);
  image.SetNames(m_objName, kTestCodeFile630, m_speechIc);
  if (!image.WriteImage630(m_bin, &m_hex, &m_noLock) || !image.ReadHexFile(m_hex) ||
      !image.WriteSi8File(m_si8) || !image.WriteRowFile(m_row) || !image.VerifyImage630())
    return Job::Failed;

  // Job done, once every file is whole: the CP test file, the closes, the
  // checksum files of the .hex and the .bin, and then the outputs' names.
  if (!WriteCpTestFlag(m_cpChoice, m_tPath, m_console, m_t)) return Job::Failed;
  if (!FinishOutputs()) return Job::Failed;
  const bool sums = WriteSums(m_hex, 1, m_hexChk) && WriteSums(m_hex, 2, m_hexSumChk) &&
                    WriteSums(m_bin, 2, m_binChk);
  if (!sums || !CommitOutputs()) return Job::Failed;
  // An earlier .t that this run does not write would claim a CP choice
  // that was not made.
  if (m_cpChoice != 0 && m_cpChoice != 1) RemoveFile(m_tPath);
  return Job::Done;
}

// ---- Batch mode -------------------------------------------------------------

int C_PrecodeConverter::RunBatch() {
  if (m_args.size() < 2) {
    char text[512];
    std::snprintf(text, sizeof text, "\n%s needs 3 parameters when being called by %s.exe.",
                  m_programName.c_str(), kCallerNames[m_kind]);
    m_console.Err("%s", text);
    m_env.DebugOutput(text);
    return 2;
  }
  Job job = BatchJob();
  if (job == Job::ExitAtOnce) return 1;
  if (job == Job::Failed) {
    ReportJobFailed();
    m_env.SetErrorLevel("1");
    return 1;
  }
  m_console.OutColor(kAttrJobDone, "\nJob done. ");
  m_env.ConsoleCommand("TIMEOUT 0");
  m_workFolder = m_programFolder;
  m_env.SetErrorLevel("0");
  return 0;
}

C_PrecodeConverter::Job C_PrecodeConverter::BatchJob() {
  SetObjName(m_args[0]);
  if (!ObjExists()) {
    m_console.Err("File not found: %s", m_args[0].c_str());
    return Job::ExitAtOnce;
  }
  if (ObjNamedLikeAnOutput()) return Job::Failed;
  // A stale .bin must not pass for this run's output.
  FormOutputNames();
  RemoveFile(m_binPath);
  if (PathExists(m_binPath)) {
    m_console.Err("\nA %s file has existed. Please confirm again. \n", FileNameOf(m_binPath).c_str());
    m_console.Beep();
    return Job::Failed;
  }
  if (!OpenAndCheckObj()) return Job::Failed;
  m_chipId = m_obj.ChipId();
  m_speechIc = m_obj.SpeechIcName();
  if (!SelectAndLoad()) return Job::Failed;

  m_console.Err("\nPass ! Pass ! \n");
  m_console.Err("\nSPEECH IC BODY: %s\t OBJ SIZE=%" PRIu64 "K\n", m_speechIc.c_str(),
                m_obj.FileSize() * 8 / 1024);
  if (!CreateBin()) return Job::ExitAtOnce;
  const bool ide = m_kind == kCallerVaIde;
  m_option.BuildMaskOption630(m_obj.MaskOption(), ide, m_record->optionBase, m_objName, m_console);
  C_OtpImage630 image(m_obj, m_testCode, m_option, ide, m_console);
  image.SetNames(m_objName, kTestCodeFile630, m_speechIc);
  if (!image.WriteImage630(m_bin, nullptr, nullptr)) return Job::Failed;
  if (!FinishOutputs()) return Job::Failed;
  if (m_kind == kCallerVaCmd && !WriteSums(m_bin, 2, m_binChk)) return Job::Failed;
  return CommitOutputs() ? Job::Done : Job::Failed;
}
