// The source files of a project's statistics.
//
// A source-file statistic lists, for one source file, the statistics of
// every kind that the file refers to, each list ordered by the statistics'
// find keys. It holds interface pointers it does not own. Statistics
// register themselves when they gain their first reference to a file and
// detach when they lose their last; a file goes when a detach leaves its
// resource and audio-equation lists both empty (its label-call, section
// and RAM-allocation lists do not keep it alive).
//
// The source-file list owns the source-file statistics and keeps them in
// the order in which files first gained a reference. It finds a file by a
// hash of its name (without regard to case), so that registering a
// statistic costs the same however many source files the project has.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"
#include "platform/Path.h"
#include "project/PrjStatElementList.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class C_PrjStatSrcFileInfo final : public I_PrjStatSrcFileInfo, public C_CUItem {
 public:
  explicit C_PrjStatSrcFileInfo(const char* fileName) : m_fileName(fileName) {}
  C_PrjStatSrcFileInfo(const C_PrjStatSrcFileInfo&) = delete;
  C_PrjStatSrcFileInfo& operator=(const C_PrjStatSrcFileInfo&) = delete;
  ~C_PrjStatSrcFileInfo() = default;

  const char* GetFileName() override { return m_fileName.GetText(); }
  I_CUElementList<I_PrjStatResInfo*>* GetResInfoList() override { return &m_resInfos; }
  I_CUElementList<I_PrjStatAudioEquInfo*>* GetAudioEquInfoList() override {
    return &m_audioEquInfos;
  }
  // The lists that have no interface operation; the hub strips the label
  // calls and sections of a removed file through them.
  C_PrjStatElementList<I_PrjStatLabelCallInfo*>* GetLabelCallInfoList() { return &m_labelCalls; }
  C_PrjStatElementList<I_PrjStatSectionInfo*>* GetSectionInfoList() { return &m_sections; }
  C_PrjStatElementList<I_PrjStatRamAllocateInfo*>* GetRamAllocateInfoList() {
    return &m_ramAllocations;
  }

  // Adds the statistic to the list of its kind at the place of its find
  // key (before the first statistic whose key is not smaller, without
  // regard to case) with a new element id; nothing when it is there. 1, or
  // 0 for a null statistic.
  int AddStat(I_PrjStatResInfo* stat);
  int AddStat(I_PrjStatAudioEquInfo* stat);
  int AddStat(I_PrjStatLabelCallInfo* stat);
  int AddStat(I_PrjStatSectionInfo* stat);
  int AddStat(I_PrjStatRamAllocateInfo* stat);
  // Takes the statistic out of the list of its kind, giving its element id
  // back; a statistic that is not there is no error.
  void RemoveStat(I_PrjStatResInfo* stat);
  void RemoveStat(I_PrjStatAudioEquInfo* stat);
  void RemoveStat(I_PrjStatLabelCallInfo* stat);
  void RemoveStat(I_PrjStatSectionInfo* stat);
  void RemoveStat(I_PrjStatRamAllocateInfo* stat);

  // Whether the resource and audio-equation lists are both empty.
  bool HasNoSounds() const { return m_resInfos.GetCount() == 0 && m_audioEquInfos.GetCount() == 0; }

 private:
  C_PrjStatElementList<I_PrjStatResInfo*> m_resInfos;
  C_PrjStatElementList<I_PrjStatAudioEquInfo*> m_audioEquInfos;
  C_PrjStatElementList<I_PrjStatLabelCallInfo*> m_labelCalls;
  C_PrjStatElementList<I_PrjStatSectionInfo*> m_sections;
  C_PrjStatElementList<I_PrjStatRamAllocateInfo*> m_ramAllocations;
  C_CUString m_fileName;
};

class C_PrjStatSrcFileInfoList final
    : public C_CUList<C_PrjStatSrcFileInfo, I_PrjStatSrcFileInfo, 1> {
 public:
  // The first source-file statistic whose file name equals the name; null
  // for a null name or when there is none.
  C_PrjStatSrcFileInfo* FindByFileName(const char* fileName) const;

  // Registers a statistic with a file: finds the file's source-file
  // statistic or appends a new one (new id), then adds the statistic to
  // the file's list of its kind. 1, or 0 for a null file or statistic or
  // when the source-file statistic cannot be made.
  int AddResInfo(const char* file, I_PrjStatResInfo* stat) { return AddStat(file, stat); }
  int AddAudioEquInfo(const char* file, I_PrjStatAudioEquInfo* stat) { return AddStat(file, stat); }
  int AddLabelCallInfo(const char* file, I_PrjStatLabelCallInfo* stat) { return AddStat(file, stat); }
  int AddSectionInfo(const char* file, I_PrjStatSectionInfo* stat) { return AddStat(file, stat); }
  int AddRamAllocateInfo(const char* file, I_PrjStatRamAllocateInfo* stat) {
    return AddStat(file, stat);
  }
  template <typename P>
  int AddStat(const char* file, P* stat);

  // Detaches a statistic that lost its last reference to a file: takes it
  // out of the file's list of its kind; then, when the file's resource and
  // audio-equation lists are both empty, the source-file statistic is taken
  // out (its id given back) and destroyed. 1, also when the file has no
  // source-file statistic.
  template <typename P>
  int DetachStat(const char* file, P* stat);

  // Removes a source file for the hub: deletes, from every statistic in the
  // file's resource, audio-equation, label-call and section lists, its
  // references to this file (from the last to the first), then takes the
  // source-file statistic out and destroys it. 1, also when the file has no
  // source-file statistic.
  int RemoveFile(const char* fileName);

  // The list's ways in and out, which keep the look-up by name up to date;
  // they hide the plain list's.
  uint32_t Add(C_PrjStatSrcFileInfo* info);
  int InsertAt(int32_t index, C_PrjStatSrcFileInfo* info);
  C_PrjStatSrcFileInfo* RemoveAt(int32_t index);
  void RemoveAll();

 private:
  using Base = C_CUList<C_PrjStatSrcFileInfo, I_PrjStatSrcFileInfo, 1>;

  int32_t IndexOfFile(const char* fileName) const;
  int32_t IndexOfInfo(const C_PrjStatSrcFileInfo* info) const;
  void Unindex(C_PrjStatSrcFileInfo* info);

  // File name -> its source-file statistics (nearly always one; several
  // only when a caller added a name twice). The keys are views of the
  // statistics' own names.
  std::unordered_map<std::string_view, std::vector<C_PrjStatSrcFileInfo*>, platform::NoCaseHash,
                     platform::NoCaseEqual>
      m_byName;
  // The statistic FindByFileName found last, alone under its name, and
  // that name: the references of one source are added one after another,
  // and each asks for its file. Forgotten as the index changes.
  mutable C_PrjStatSrcFileInfo* m_lastFound = nullptr;
  mutable std::string_view m_lastFoundName;
};
