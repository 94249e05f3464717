// The statistics lists of one project: resources, audio equations, label
// calls, sections, RAM allocations, the two "Ext Storage" lists, and the one
// source-file list that all of them register with, so that statistics of
// both storages refer to the same source files.
//
// The repository owns the eight lists and the lists own their statistics.
// The lists are never replaced, only emptied statistic by statistic; they
// live as long as the repository (a member of the hub).
#pragma once
#include "project/PrjStatAudioEquInfo.h"
#include "project/PrjStatLabelCallInfo.h"
#include "project/PrjStatRamAllocateInfo.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSectionInfo.h"
#include "project/PrjStatSrcFileInfo.h"

class C_ResInfoRepository final {
 public:
  C_ResInfoRepository();
  ~C_ResInfoRepository() = default;
  C_ResInfoRepository(const C_ResInfoRepository&) = delete;
  C_ResInfoRepository& operator=(const C_ResInfoRepository&) = delete;

  C_PrjStatResInfoList* ResInfos() { return &m_resInfos; }
  C_PrjStatAudioEquInfoList* AudioEquInfos() { return &m_audioEquInfos; }
  C_PrjStatLabelCallInfoList* LabelCalls() { return &m_labelCalls; }
  C_PrjStatSectionInfoList* Sections() { return &m_sections; }
  C_PrjStatRamAllocateInfoList* RamAllocations() { return &m_ramAllocations; }
  C_PrjStatResInfoList* ExtResInfos() { return &m_extResInfos; }
  C_PrjStatAudioEquInfoList* ExtAudioEquInfos() { return &m_extAudioEquInfos; }
  C_PrjStatSrcFileInfoList* SrcFiles() { return &m_srcFiles; }

 private:
  // Construction order. Lists 1 to 7 only store the address of the
  // source-file list, which is constructed last; destruction runs the other
  // way, the source-file list first.
  C_PrjStatResInfoList m_resInfos;
  C_PrjStatAudioEquInfoList m_audioEquInfos;
  C_PrjStatLabelCallInfoList m_labelCalls;
  C_PrjStatSectionInfoList m_sections;
  C_PrjStatRamAllocateInfoList m_ramAllocations;
  C_PrjStatResInfoList m_extResInfos;
  C_PrjStatAudioEquInfoList m_extAudioEquInfos;
  C_PrjStatSrcFileInfoList m_srcFiles;
};
