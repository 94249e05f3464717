#include "project/ResInfoRepository.h"

// Lists 1 to 7 store the address of the source-file list before it is
// constructed; they only keep it, and use it once statistics are added.
C_ResInfoRepository::C_ResInfoRepository()
    : m_resInfos("Resource Info", &m_srcFiles),
      m_audioEquInfos("Audio Equation Info", &m_srcFiles),
      m_labelCalls("Label Call Info", &m_srcFiles),
      m_sections("Section Info", &m_srcFiles),
      m_ramAllocations("RAM Allocate Info", &m_srcFiles),
      m_extResInfos("Ext Storage Resource Info", &m_srcFiles),
      m_extAudioEquInfos("Ext Storage Audio Equation Info", &m_srcFiles) {}
