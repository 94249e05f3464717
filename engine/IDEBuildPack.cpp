// The packing step of a build: the chip family's pack library turns the
// linked program into the packed image, writes its request form, and the
// related parts' forms, the pre-code step and the external split follow.
//
// Every stage that fails sends an error line and makes the step's answer 0:
// a failed form or pre-code run is never hidden behind a later success,
// and "Packing... OK." is sent only when every stage that ran succeeded.
#include "engine/IDEBuildK640.h"

#include "engine/BuildStrings.h"
#include "engine/LibFileInfo.h"
#include "engine/OTPFrmGenMgr.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/ExtObjConverter.h"
#include "interfaces/tools/PackParamBlock.h"
#include "platform/File.h"
#include "platform/Module.h"

#include <strings.h>

#include <cstring>
#include <memory>

namespace {

// Null and "" both count as not given, so callers can pass either for an output they do not want.
bool Given(const char* text) { return text && *text; }
const char* OrEmpty(const char* text) { return text ? text : ""; }
// The Given test comes first, so neither a null nor an empty path reaches the file lookup.
bool PackExists(const char* path) { return Given(path) && platform::FileExists(path); }

// The extra form of every chip but the K630 family.
constexpr char kK640HPFormSuffix[] = "_K640HP330.frm";
// Request-form names are held in buffers of this many bytes.
constexpr size_t kFormNameSize = 260;

// Copies a text into a fixed field; false when it does not fit.
bool PackCopyField(char* field, size_t size, const char* text) {
  // The field must also hold the closing null, so an 8-byte field takes at most 7 characters. On
  // refusal the field is left untouched.
  const size_t length = std::strlen(text);
  if (length >= size) return false;
  std::memcpy(field, text, length + 1);
  return true;
}

}  // namespace

// Unloads the module when the holder goes out of scope, which covers each early return of
// RunPackDll. Entry points taken from the module must not be called after that. The module is null
// when loading failed.
C_IDEBuildK640::C_ToolLibrary::~C_ToolLibrary() {
  if (module) platform::FreeLibrary(module);
}

int32_t C_IDEBuildK640::LoadPackLibrary(C_ToolLibrary& library) {
  const char* chip = ProjectChipName();
  // The resolver is asked for only when the environment says it has tool information; without an
  // environment the result is the same null and the same error line.
  I_BuildToolResolver* resolver = m_env && m_env->HasToolInfo() ? m_env->GetToolResolver() : nullptr;
  if (!resolver) {
    SendLine(OUTPUT_ERROR, "The host names no tool libraries: there is no pack library.");
    return 0;
  }
  const char* path = resolver->GetLibraryPath(chip);
  if (!Given(path)) {
    SendLineF(OUTPUT_ERROR, "The chip %s names no pack library.", chip);
    return 0;
  }
  // Stored as well as loaded, because RunPackDll names the path when an entry point is missing.
  library.path = path;
  library.module = platform::LoadLibrary(path);
  if (!library.module) {
    SendLineF(OUTPUT_ERROR, "Cannot load the pack library %s: %s", path,
              platform::GetLoadError().c_str());
    return 0;
  }
  return 1;
}

// Mixes two sources: the mask option, the clock and the library version come from this build, and
// only the four hostValue fields come from the caller's record. Anything else the caller filled in
// is ignored.
void C_IDEBuildK640::FillPackOptions(PackOptionRecord& record, PackOptionRecord** callerOptions,
                                     uint32_t libraryVersion) {
  // A zeroed record stands in for missing caller's options.
  PackOptionRecord caller = {};
  // Either pointer level may be null. When both are set, a whole PackOptionRecord is copied, so
  // the caller's record must have that full size.
  if (callerOptions && *callerOptions) std::memcpy(&caller, *callerOptions, sizeof caller);
  record = PackOptionRecord{};
  const uint8_t* mask = m_maskOption.GetBuffer();
  // Exactly four bytes are copied. With a shorter buffer the mask option stays at the zero set
  // just above.
  if (mask && m_maskOption.GetCurrentSize() >= 4) std::memcpy(&record.maskOption, mask, 4);
  record.systemClock = static_cast<uint32_t>(GetSystemClock());
  record.hostValue08 = caller.hostValue08;
  record.libraryVersion = libraryVersion;
  record.hostValue0E = caller.hostValue0E;
  record.hostValue12 = caller.hostValue12;
  record.hostValue16 = caller.hostValue16;
  record.hostValue1A = caller.hostValue1A;
}

// Answers 0 when there are no options, no library file name or a file that cannot be opened;
// packing goes on with that 0. The version line is information only, and failing to get its text
// does not change the number returned.
uint32_t C_IDEBuildK640::ReadSynthesisLibraryVersion() {
  const char* file = m_currentOptions ? m_currentOptions->m_synthLibFile.GetText() : "";
  if (!Given(file)) return 0;
  C_LibFileInfo info(file);
  if (!info.Open()) return 0;
  C_CUString major, minor, build;
  if (info.GetVersionText(major, minor, build)) {
    OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_SYNTH_LIB_VERSION, file, major.GetText(),
               minor.GetText(), build.GetText());
  }
  return info.GetVersion();
}

// The two texts are copied into the block, but the output names, the options and both lists are
// only pointed to, so they must stay alive until the pack call returns. The block must come in
// zeroed, since some fields are set only under a condition.
int32_t C_IDEBuildK640::FillPackBlock(PackParamBlock& block, const char* outputNames,
                                      PackOptionRecord* record, I_CUStringList* internals,
                                      I_CUStringList* images) {
  // Texts that do not fit their fields are refused, never cut: a cut name
  // would pack for another chip or project.
  const char* variant = OrEmpty(m_project ? m_project->GetChipVariant() : nullptr);
  if (!PackCopyField(block.chipVariant, sizeof block.chipVariant, variant)) {
    SendLineF(OUTPUT_ERROR, "The chip variant %s is longer than %zu characters; nothing is packed.",
              variant, sizeof block.chipVariant - 1);
    return 0;
  }
  if (!PackCopyField(block.projectPath, sizeof block.projectPath, m_projectPath.GetText())) {
    SendLineF(OUTPUT_ERROR, "The project path %s is longer than %zu characters; nothing is packed.",
              m_projectPath.GetText(), sizeof block.projectPath - 1);
    return 0;
  }
  block.hwndOwner = m_hwndOwner;
  block.outputNames = outputNames;
  block.errorLimit = m_project ? m_project->GetMaxErrors() : 0;
  block.warningLimit = m_project ? m_project->GetMaxWarnings() : 0;
  block.options = record;
  block.internalOutputs = internals;
  block.codeImages = images;
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig());
  // Without a configuration or with protection switched off, the start and size keep the zeros
  // that RunPackDll put into the block.
  if (config && config->GetSPIFlashBlockProtectionEnable()) {
    int32_t start = 0, size = 0;
    config->GetSPIFlashBlockProtection(&start, &size);
    block.spiProtectStart = static_cast<uint32_t>(start);
    block.spiProtectSize = static_cast<uint32_t>(size);
  }
  return 1;
}

// Lists the form names expected beside the main one and gives the last of them in lastExtra. For a
// chip outside the K630 series and the base "out" that is the single name "out_K640HP330.frm".
void C_IDEBuildK640::NameExtraForms(const C_CUString& base, C_CUStringList& extras,
                                    C_CUString& lastExtra) {
  extras.RemoveAll();
  lastExtra = base + kK640HPFormSuffix;
  const char* chip = ProjectChipName();
  // Compares the first four characters without regard to case, so "k630x" counts as K630. A result
  // other than 0 means the chip is of another series.
  if (strncasecmp(chip, "K630", 4) != 0) {
    extras.Add(lastExtra.GetText());
    return;
  }
  // The K630 series' related parts; an emptied list leaves no last name,
  // so that no other chip's form is withdrawn or deleted.
  lastExtra.Empty();
  C_OTPFrmGenMgr related;
  const C_CUString cfg = C_CUFilePath(m_libraryPath.GetText()).GetFolder() + "OTPFrmGen.cfg";
  // If the configuration cannot be loaded, the list and the last name both stay empty, and the
  // main request form is still written without extras.
  if (related.Load(cfg.GetText(), chip) != 1) return;
  C_CUStringList chips;
  C_CUString maskRom;
  // The relation is looked up in both directions: a part that is not OTP gets its list of OTP
  // chips, an OTP part gets its one mask ROM part if there is one.
  if (!related.IsOTP()) {
    related.GetOTPChipList(chips);
  } else if (related.GetOTP2MaskRom(maskRom) == 1) {
    chips.Add(maskRom.GetText());
  }
  // lastExtra is overwritten in each round. For the base "out" and the chips A and B, the list
  // gets "out_A.frm" and "out_B.frm", and lastExtra ends as "out_B.frm".
  for (int32_t i = 0; i < chips.GetCount(); ++i) {
    lastExtra = base + "_" + chips.GetAt(i) + ".frm";
    extras.Add(lastExtra.GetText());
  }
}

// The name list is filled even when there is no environment to tell.
void C_IDEBuildK640::RegisterPackOutput(const char* name) {
  m_nameList.Add(name);
  if (m_env) m_env->AddFile(name, -1, -1);
}

int32_t C_IDEBuildK640::WriteRequestForms(platform::HMODULE library, const char* packedOutput) {
  // The entry is not tested here. RunPackDll makes sure that it exists before calling this method,
  // and any other caller has to do the same.
  auto write = platform::GetProc<WriteRequestFormFn>(library, "WriteRequestForm");
  const C_CUString base = C_CUFilePath(packedOutput).GetPathWithoutExt();
  const C_CUString form = base + ".frm";
  // One byte is kept for the closing null, so 259 characters pass and 260 are refused. The test
  // comes before the first WithdrawFile, so a refused name leaves the environment's files as they
  // were.
  if (form.size() >= kFormNameSize) {
    SendLineF(OUTPUT_ERROR, "The request form name %s is longer than %zu characters.",
              form.GetText(), kFormNameSize - 1);
    return 0;
  }
  if (m_env) m_env->WithdrawFile(form.GetText(), -1, -1);
  C_CUStringList extras;
  C_CUString lastExtra;
  NameExtraForms(base, extras, lastExtra);
  // The old file is withdrawn and deleted before the write, so that the existence test further
  // down finds this name only if it was made anew. The name is empty when a K630 chip has no
  // related parts.
  if (!lastExtra.empty()) {
    if (m_env) m_env->WithdrawFile(lastExtra.GetText(), -1, -1);
    platform::DeleteFile(lastExtra.GetText());
  }
  if (m_env) m_env->WithdrawFile(form.GetText(), -1, -1);
  if (!write(packedOutput, form.GetText(), m_projectData)) {
    SendLineF(OUTPUT_ERROR, "The request form %s was not written.", form.GetText());
    return 0;
  }
  RegisterPackOutput(form.GetText());
  // Extra forms are registered only if they exist after the write; a missing one is not an error.
  for (int32_t i = 0; i < extras.GetCount(); ++i) {
    if (PackExists(extras.GetAt(i))) RegisterPackOutput(extras.GetAt(i));
  }
  return 1;
}

// The answer and *ran must be read together. 1 with *ran 0 means there was nothing to split, 0
// with *ran 0 means the SIM chip name did not fit, and with *ran 1 the answer is the converter's
// own.
int32_t C_IDEBuildK640::SplitExternalOutput(const char* externalOutput, int32_t* ran) {
  *ran = 0;
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig());
  I_ExtObjConverter* converter = config ? GetObjectConverter() : nullptr;
  if (!converter || !config) return 1;
  ExtSplitRecord record = {};
  record.enableSim = config->GetEnableSIM();
  // Reduced to a flag: pin number 3 gives 1, and 0 gives 0.
  record.chipSelectPin = config->GetExtMemoryChipSelectPinNum() != 0 ? 1 : 0;
  record.enable64MBitSpi = config->GetEnable64MBitSPI();
  const char* simChip = OrEmpty(config->GetSIMChip());
  if (!PackCopyField(record.simChip, sizeof record.simChip, simChip)) {
    SendLineF(OUTPUT_ERROR, "The SIM chip name %s is longer than %zu characters.", simChip,
              sizeof record.simChip - 1);
    return 0;
  }
  record.simType = config->GetSIMType();
  record.simClock = config->GetSIMClock();
  char reason[kExtSplitTextSize] = {};
  char names[kExtSplitTextSize] = {};
  *ran = 1;
  const int32_t split = converter->Split(externalOutput, &record, reason, names);
  names[kExtSplitTextSize - 1] = '\0';  // the converter's text is never read past its buffer
  if (!split) {
    SendLine(OUTPUT_ERROR, "Spliting and packing external Obj file failed!!");
    SendLine(OUTPUT_ERROR, "Please check ext SIM chip ROM size enough or not.");
    return 0;
  }
  C_CUStringList files;
  SplitToStringList(names, &files);
  // Each name the converter reports goes into the name list, but the environment hears only of
  // files that exist.
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    m_nameList.Add(files.GetAt(i));
    if (m_env && PackExists(files.GetAt(i))) m_env->AddFile(files.GetAt(i), -1, -1);
  }
  return split;
}

int32_t C_IDEBuildK640::RunPackDll(const char* internalOutput, const char* codeImage,
                                   const char* packedOutput, const char* externalOutput,
                                   PackOptionRecord** callerOptions) {
  // Declared first and therefore destroyed last: the library stays loaded until the lists, the
  // name buffer and the block are gone.
  C_ToolLibrary library;
  if (!LoadPackLibrary(library)) return 0;
  auto pack = platform::GetProc<PackFn>(library.module, "Pack");
  if (!pack) {
    SendLineF(OUTPUT_ERROR, "The pack library %s has no entry Pack.", library.path.GetText());
    return 0;
  }
  PackOptionRecord record;
  FillPackOptions(record, callerOptions, ReadSynthesisLibraryVersion());

  C_CUStringList outputs, internals, images;
  // The "*" holds the first place when there is no packed output, so the external output stays
  // second: with only "e.bin" given, the names are "*" and "e.bin".
  outputs.Add(Given(packedOutput) ? packedOutput : "*");
  if (Given(externalOutput)) outputs.Add(externalOutput);
  if (Given(internalOutput)) internals.Add(internalOutput);
  if (Given(codeImage)) images.Add(codeImage);
  // Called twice: with a null buffer it only returns the size needed, then it fills the buffer of
  // that size.
  const size_t size = StringListToMultiString(&outputs, nullptr, 0);
  std::unique_ptr<char[]> names(new char[size]);
  StringListToMultiString(&outputs, names.get(), size);

  PackParamBlock block = {};  // no stale bytes reach the library
  // Done before the deletions below, so a text that does not fit leaves the old outputs in place.
  if (!FillPackBlock(block, names.get(), &record, &internals, &images)) return 0;
  // An old packed output goes first, unless it is the linked image itself
  // (the library reads it and writes the packed image over it).
  if (Given(packedOutput) && !SameFilePath(packedOutput, internalOutput)) platform::DeleteFile(packedOutput);
  // Removed so that the existence tests after the pack call do not take a file of an earlier build
  // for a new one.
  if (Given(externalOutput)) platform::DeleteFile(externalOutput);
  // Only the low 16 bits of the answer count: 0x10001 becomes 1, while 0x10000 becomes 0 and is
  // treated as failure.
  int32_t result = static_cast<uint16_t>(pack(&block));
  names.reset();
  // The names were freed one line above, so the block must not go on pointing to them.
  block.outputNames = nullptr;

  if (!result) {
    // Even after a failure the library may have left an output, and each one found gets its own
    // error line before the general message.
    if (PackExists(packedOutput)) OutputById(m_hwndOwner, OUTPUT_ERROR, IDS_BUILD_PACKING, OrEmpty(internalOutput));
    if (PackExists(externalOutput)) OutputById(m_hwndOwner, OUTPUT_ERROR, IDS_BUILD_PACKING, OrEmpty(codeImage));
    SendLine(OUTPUT_ERROR, "Packing Obj file failed!!");
    return 0;
  }
  if (PackExists(packedOutput)) OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_PACKING, OrEmpty(internalOutput));
  // This branch returns before WriteRequestForm is looked up, so a debug target can be packed by a
  // library without that entry.
  if (m_project && m_project->GetActiveSubProject() == 1) {
    // A debug target: the packed image only, no forms, no pre-code, no split.
    if (PackExists(externalOutput)) OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_PACKING, OrEmpty(codeImage));
    OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_USE_CODE_RELEASE);
    SendLine(OUTPUT_INFO, "Packing... OK.");
    return result;
  }
  // Tested before the pre-code tool starts, so a missing entry ends the step before any later
  // stage has run.
  if (!platform::GetProc<WriteRequestFormFn>(library.module, "WriteRequestForm")) {
    SendLineF(OUTPUT_ERROR, "The pack library %s has no entry WriteRequestForm.", library.path.GetText());
    return 0;
  }
  // Failures are collected and not returned at once: the forms and the split still run after a
  // failed pre-code step, so one build shows the errors of all three.
  bool failed = !RunPrecodeTool(packedOutput);
  if (PackExists(packedOutput) && !WriteRequestForms(library.module, packedOutput)) failed = true;
  if (PackExists(externalOutput)) {
    int32_t ran = 0;
    const int32_t split = SplitExternalOutput(externalOutput, &ran);
    // The pack library's answer is replaced only if the converter really ran. With a pack answer
    // of 5 and no converter, split is 1, ran is 0 and the step still returns 5.
    if (ran) result = split;
    if (!split) failed = true;
  }
  if (failed) return 0;
  SendLine(OUTPUT_INFO, "Packing... OK.");
  return result;
}
