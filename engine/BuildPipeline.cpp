#include "engine/BuildPipeline.h"

#include "engine/BuildStrings.h"
#include "common/CUString.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"

namespace {

constexpr const char* kPipelineCaption = "Builder";
constexpr const char* kCanceledLine = "Build process canceled by user.";

std::string FileNameOf(const char* path) {
  return C_CUFilePath(path).GetFileName().GetText();
}

void SendNumbered(I_BuildPipelineSteps& steps, int kind, platform::UINT id, ...) {
  const std::string format = LoadNumberedText(id);
  va_list args;
  va_start(args, id);
  const std::string text = FormatMessageTextV(format.c_str(), args);
  va_end(args);
  steps.SendLine(kind, text.c_str());
}

}  // namespace

bool DeleteWritable(const std::string& path) {
  if (!platform::PathFileExists(path)) return true;
  platform::SetReadOnly(path, false);
  return platform::DeleteFile(path);
}

bool ScanSystemIncludeConflicts(const std::vector<std::string>& systemFolders,
                                const std::string& projectFolder,
                                const std::vector<std::string>& includeFolders,
                                const std::function<void(const std::string&)>& warn) {
  bool conflict = false;
  for (const std::string& systemFolder : systemFolders) {
    const std::string folder = WithSeparator(systemFolder);
    for (const std::string& name : platform::ListDirectory(folder, "*", platform::ListKind::Files)) {
      const std::string entry = folder + name;
      if (!platform::FileExists(entry)) continue;
      // The project folder's file shadows the entry; the include folders
      // are not searched then.
      const std::string own = WithSeparator(projectFolder) + name;
      std::string shadow;
      if (platform::FileExists(own)) {
        if (!SameFilePath(own.c_str(), entry.c_str())) shadow = own;
      } else {
        for (const std::string& include : includeFolders) {
          const std::string candidate = WithSeparator(include) + name;
          if (platform::FileExists(candidate) && !SameFilePath(candidate.c_str(), entry.c_str())) {
            shadow = candidate;
            break;
          }
        }
      }
      if (shadow.empty()) continue;
      warn("Duplicated Filename " + shadow + " conflict with " + entry);
      conflict = true;
    }
  }
  return conflict;
}

int32_t C_BuildPipeline::ReplaceFile(I_BuildPipelineSteps& steps, const std::string& from,
                                     const std::string& to) {
  if (platform::FileExists(to)) platform::SetReadOnly(to, false);
  // CopyFile writes a temporary file beside the target and renames it over
  // the target, so that a failed copy leaves the old file in place.
  if (platform::FileExists(from) && platform::CopyFile(from, to, false)) {
    platform::SetReadOnly(to, false);
    return 1;
  }
  const std::string text =
      "Cannot copy " + from + " to " + to + platform::WriteFailureSuffix(to) + "; the old file is kept.";
  steps.SendLine(OUTPUT_ERROR, text.c_str());
  return 0;
}

bool C_BuildPipeline::StopCheck() {
  return !m_steps.IsCancelled() && m_steps.GetErrorCount() == 0 &&
         m_steps.GetWarningCount() < m_steps.GetWarningLimit();
}

int32_t C_BuildPipeline::Run(int32_t rebuildAll, PackOptionRecord** packOptions) {
  I_BuildPipelineSteps& s = m_steps;
  // The steps load a tool library for each source and each sound (the
  // translator, the assembler, the converter) and free it after the call;
  // kept mapped for the build, each such load is a count, not a mapping.
  platform::LibraryKeepScope keepTools;
  // The steps ask for the same files' information again and again (every
  // sound by the two resource-information runs, the conversion checks and
  // the object records; every object by the link's checks): each is read
  // from the disk once for the whole build. What this process changes
  // through the platform is forgotten as it is changed; a child process
  // and a write by other means forget it themselves (see the pre-code
  // tool and the clock object's trailer).
  platform::FileInfoScope oneQueryPerFile;
  // 1. A CueWeave project is built from exactly one ".cwf" source.
  if (s.GetProjectMode() == 2) {
    if (s.CheckCueWeaveSource() != kStepDone) {
      s.ShowBox(kPipelineCaption, "In Cue-Weave, [Internal Asm Folder] must have only one *.cwf file.",
                platform::MB_OK | platform::MB_ICONERROR);
      return 0;
    }
  }
  // 2. System files that the project shadows: the user decides.
  int32_t conflict = 0;
  if (s.ScanSystemIncludes(&conflict) != kStepDone) return 0;
  if (conflict &&
      s.ShowBox("System Include Files Conflict",
                "Please refer the warning message.\nSuggestion:\n"
                "   To remove system files from the include folder of project.\n"
                "\nContinue Building...",
                platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2) !=
          platform::IDYES) {
    s.SendLine(OUTPUT_ERROR, kCanceledLine);
    return 0;
  }
  // 3. The firmware library's data; a failure here is reported and the
  // build goes on (the counts are reset at step 5).
  const int32_t firmware = s.PrepareFirmwareLibraryData();
  if (firmware == kStepFailed) {
    s.SendLine(OUTPUT_ERROR, "Generate F/W Lib relation's Files Fail");
  } else if (s.WithdrawReportOutputs() != kStepDone) {
    return 0;
  }
  // 4-7. Preparation, fresh counts, output folders, generated sources.
  if (s.PrepareBuild(&rebuildAll) != kStepDone) return 0;
  s.ResetCounters();
  if (s.PrepareOutputFolders() != kStepDone) return 0;
  if (s.GenerateClockAndTemplates(rebuildAll) != kStepDone) return 0;
  // 8-9. Play-by-index tables and the main include.
  const int32_t tables = s.GeneratePlayByIndexTables();
  if (tables == kStepFailed) s.SendLine(OUTPUT_ERROR, "Failed to generate PlayByIndex related files");
  if (tables != kStepDone || s.AssemblePlayByIndexSources() != kStepDone) return 0;
  const int32_t mainInclude = s.GenerateMainInclude();
  if (mainInclude == kStepFailed) s.SendLine(OUTPUT_ERROR, "Failed to create PlayByIndex related code");
  if (mainInclude != kStepDone) return 0;
  // 10-11. The outputs of this build.
  if (!StopCheck()) return 0;
  s.SetStateFlags(0);
  if (s.TakeOutputNames() != kStepDone) return 0;
  // 12-17. Error passes, generated and project sources, resource data.
  int32_t resourcesOk = 0;
  const int32_t assembled = AssembleEverything(rebuildAll, &resourcesOk);
  if (assembled != kStepDone) return assembled == kStepNoFiles ? 1 : 0;
  // 18. A resource-information run ends before the resources are placed.
  if (s.IsResourceInfoOnly()) return 1;
  int32_t status = ProcessResources(resourcesOk);
  // 19. Module names, the event index check, the link and its report.
  if (s.HandModuleNames() != kStepDone) return 0;
  int32_t newImage = 0;
  if (status) status = s.CheckEventIndex();
  if (status) status = s.Link(rebuildAll, &newImage);
  if (s.WriteBuildReport() != kStepDone) return 0;
  if (status) {
    s.SendLine(OUTPUT_INFO, "");
    if (s.GetErrorCount() > 0) status = 0;
  }
  // 20. The internal code, the pack and the delivered copies.
  if (status && newImage) {
    status = DeliverOutputs(packOptions);
  }
  // 21. The post-link checks count their lines again.
  s.ClearLimitReached();
  if (!status && s.EnvironmentReportsOutputs() && s.HandOutputTextsToHost() != kStepDone) return 0;
  s.SendLine(OUTPUT_INFO, "");
  // 22. A stop request during the pack.
  if (s.IsCancelled()) {
    s.SendLine(OUTPUT_ERROR, kCanceledLine);
    return 0;
  }
  // 23-24. The memory access check and the summary.
  status = CheckLinkedOutput(status);
  // An error counted after the link (by the post-link checks, whose lines
  // count again) fails the build as one counted before it does: a build
  // never answers success while its summary counts an error.
  if (s.GetErrorCount() > 0) status = 0;
  SendSummary(status);
  // 25-27. Build state, output files, program information.
  if (s.FinishBuildState() != kStepDone) return 0;
  if (s.WriteOutputFiles() != kStepDone) return 0;
  if (s.WriteProgramInformation(status ? 0 : 1) != kStepDone) return 0;
  return status ? 1 : 0;
}

int32_t C_BuildPipeline::AssembleEverything(int32_t rebuildAll, int32_t* resourcesOk) {
  I_BuildPipelineSteps& s = m_steps;
  // 12. Each error pass answers kStepDone also when it does not apply.
  for (auto pass : {&I_BuildPipelineSteps::RunInternalErrorPass,
                    &I_BuildPipelineSteps::RunExternalErrorPass,
                    &I_BuildPipelineSteps::RunSubProjectPass}) {
    if ((s.*pass)() != kStepDone || !StopCheck()) return 0;
  }
  // 13-15. Reserved ranges, the library source, the CueWeave settings.
  if (s.WriteReservedRanges() != kStepDone) return 0;
  if (s.PrepareLibrarySource() != kStepDone || !StopCheck()) return 0;
  if (s.RefreshCueWeaveSettings() != kStepDone) return 0;
  // 16. The sources: the CueWeave source, the internal and the external.
  if (s.GetProjectMode() == 2 && (s.AssembleCueWeaveSource() != kStepDone || !StopCheck())) {
    return 0;
  }
  for (auto folder : {&I_BuildPipelineSteps::AssembleInternalSources,
                      &I_BuildPipelineSteps::AssembleExternalSources}) {
    const int32_t result = (s.*folder)(rebuildAll);
    if (result != kStepDone) return result == kStepNoFiles ? kStepNoFiles : 0;
  }
  // 17. Resource information; its failure becomes the build status later.
  int32_t ok = s.GenerateResourceInformation();
  if (s.GetProjectType() == 2 && !SameFilePath(s.GetProjectFolder(), s.GetIntermediateFolder()) &&
      !MoveSymbolAliasFile()) {
    ok = kStepFailed;
  }
  if (ok == kStepDone) ok = s.CheckReplacedSizes();
  *resourcesOk = ok == kStepDone ? 1 : 0;
  return kStepDone;
}

int32_t C_BuildPipeline::MoveSymbolAliasFile() {
  const std::string from = std::string(m_steps.GetProjectFolder()) + "symalias.ini";
  if (!platform::FileExists(from)) return 1;
  const std::string to = std::string(m_steps.GetIntermediateFolder()) + "symalias.ini";
  // The project-folder file goes only once its copy is in place.
  if (!ReplaceFile(m_steps, from, to)) return 0;
  DeleteWritable(from);
  return 1;
}

int32_t C_BuildPipeline::ProcessResources(int32_t resourcesOk) {
  I_BuildPipelineSteps& s = m_steps;
  if (!resourcesOk) return 0;
  if (s.LocateResources() == kStepFailed) {
    RomUseFigures figures;
    s.GetRomUseFigures(&figures);
    ReportRomUse(figures);
    return 0;
  }
  return s.ConvertResources() == kStepDone ? 1 : 0;
}

void C_BuildPipeline::ReportRomUse(const RomUseFigures& f) {
  // Both lines are errors, also the one that reports a rest: they explain
  // why the resources could not be placed.
  auto report = [this](const char* memory, int64_t used, int64_t available) {
    char text[160];
    if (available < used) {
      snprintf(text, sizeof text, "All %s used ROM size: %ld bytes. Over:%ld bytes", memory,
               static_cast<long>(used), static_cast<long>(used - available));
    } else {
      snprintf(text, sizeof text, "All %s used ROM size: %ld bytes. The rest %ld byte for programs.",
               memory, static_cast<long>(used), static_cast<long>(available - used));
    }
    m_steps.SendLine(OUTPUT_ERROR, text);
  };
  report("Internal", f.internalUsed, f.internalAvailable);
  if (f.externalRomUsed) report("external", f.externalUsed, f.externalAvailable);
}

int32_t C_BuildPipeline::DeliverOutputs(PackOptionRecord** packOptions) {
  I_BuildPipelineSteps& s = m_steps;
  InternalCodeChoice choice = InternalCodeChoice::NewCode;
  s.ChooseInternalCode(&choice);
  const std::string linked = s.GetLinkedOutput();
  const std::string object = s.GetObjectOutput();
  const std::string internal = s.GetInternalOutput();
  const std::string image = s.GetInternalCodeImage();
  if (!s.EnvironmentReportsOutputs()) {
    // No pack: the outputs are plain copies, each checked.
    const int32_t first = ReplaceFile(s, internal, linked);
    const int32_t second = ReplaceFile(s, image, object);
    return first && second ? 1 : 0;
  }
  int32_t packed = 0;
  if (choice == InternalCodeChoice::FixedCode && platform::FileExists(linked)) {
    packed = s.Pack(nullptr, image.c_str(), nullptr, object.c_str(), packOptions);
    if (packed == kStepDone) s.SetStateFlags(s.GetStateFlags() | 2u);
  } else {
    // When the linked output is the internal output itself, it is the
    // pack's input: the pack replaces it, so it is not deleted first.
    if (!SameFilePath(linked.c_str(), internal.c_str()) && !DeleteWritable(linked)) {
      const std::string text = "Cannot delete the old output " + linked + ".";
      s.SendLine(OUTPUT_ERROR, text.c_str());
      return 0;
    }
    packed = s.Pack(internal.c_str(), image.c_str(), linked.c_str(), object.c_str(), packOptions);
    if (packed == kStepDone) {
      // The ".Fix" copy is replaced only by a good copy of the new code.
      if (!ReplaceFile(s, internal, s.GetFixedCodeCopy())) return 0;
      s.SetStateFlags(s.GetStateFlags() | 1u);
    }
  }
  return packed == kStepDone ? 1 : 0;
}

int32_t C_BuildPipeline::CheckLinkedOutput(int32_t status) {
  I_BuildPipelineSteps& s = m_steps;
  const std::string linked = s.GetLinkedOutput();
  if (!platform::FileExists(linked)) {
    // A build whose output is missing has failed, whatever came before.
    SendNumbered(s, OUTPUT_ERROR, IDS_BUILD_CANT_BE_GENERATED, FileNameOf(linked.c_str()).c_str());
    s.SetStateFlags(s.GetStateFlags() & ~3u);
    return 0;
  }
  const int32_t checked = s.RunMemoryCheck(linked.c_str());
  if (checked == kStepFailed) {
    // The packed output is gone, so the pack bits no longer describe it.
    DeleteWritable(linked);
    s.SetStateFlags(s.GetStateFlags() & ~3u);
    const std::string text = linked + ": refused by the memory access check; the output is removed.";
    s.SendLine(OUTPUT_ERROR, text.c_str());
    return 0;
  }
  return status;
}

void C_BuildPipeline::SendSummary(int32_t status) {
  I_BuildPipelineSteps& s = m_steps;
  const std::string linked = FileNameOf(s.GetLinkedOutput());
  SendNumbered(s, OUTPUT_INFO, IDS_BUILD_FILE_COUNTS, linked.c_str(), s.GetErrorCount(),
               s.GetWarningCount());
  if (status) s.SetStateFlags(s.GetStateFlags() | 3u);
  const char* object = s.GetObjectOutput();
  if (platform::FileExists(object)) {
    SendNumbered(s, OUTPUT_INFO, IDS_BUILD_FILE_COUNTS, FileNameOf(object).c_str(),
                 s.GetErrorCount(), s.GetWarningCount());
  } else {
    s.SetStateFlags(s.GetStateFlags() & ~2u);
  }
}
