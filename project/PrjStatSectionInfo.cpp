/*
 * Clones a section list into a new one given the same name and source-file list.
 */
#include "project/PrjStatSectionInfo.h"

I_PrjStatSectionInfoList* C_PrjStatSectionInfoList::Clone() {
  return CloneInto(new (std::nothrow) C_PrjStatSectionInfoList(GetListName(), m_srcFiles));
}
