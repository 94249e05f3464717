/*
 * Passes the converters' questions on to the instrument-information agent that the object owns, or
 * to the interface taken from it at construction. Nothing is cached, so an answer is as current as
 * the agent's own. The conversions made here settle signs, name length and unused outputs.
 */
#include "resources/converter/ResBinInsAgent.h"

#include <utility>

// By now the parameter has been moved from, so the interface is read through m_agent. This needs
// m_agent to stay declared before m_info.
C_ResBinInsAgent::C_ResBinInsAgent(std::unique_ptr<C_InsInfoAgent> agent)
    : m_agent(std::move(agent)), m_info(m_agent->GetInterface()) {}

std::string C_ResBinInsAgent::GetChipName() { return m_agent->GetChipName(); }

int32_t C_ResBinInsAgent::GetFormat() { return static_cast<int32_t>(m_agent->GetFormat()); }

int32_t C_ResBinInsAgent::GetFileKind() { return static_cast<int32_t>(m_agent->GetFileKind()); }

void C_ResBinInsAgent::GetPublicNames(C_CUStringList* list) { m_agent->GetNameListA(list); }

void C_ResBinInsAgent::GetEquateLines(C_CUStringList* list) { m_agent->GetNameListB(list); }

int32_t C_ResBinInsAgent::GetPartCount() { return m_info->GetSectionCount(); }

int32_t C_ResBinInsAgent::GetPart(int32_t part, std::string* name, uint32_t* size) {
  char text[256] = {};
  int32_t kind = 0, bytes = 0;
  const int32_t partClass = m_info->GetSectionInfo(part, text, &kind, &bytes);
  // Ends the name whatever the call wrote, so a name is at most 255 characters long.
  text[sizeof text - 1] = '\0';
  if (name) *name = text;
  // A negative answer is no size at all.
  if (size) *size = bytes < 0 ? 0 : static_cast<uint32_t>(bytes);
  return partClass;
}

bool C_ResBinInsAgent::IsPlainClass(int32_t partClass) {
  return m_info->IsPlainClass(partClass) != 0;
}

bool C_ResBinInsAgent::IsSampleClass(int32_t partClass) {
  return m_info->IsSampleClass(partClass) != 0;
}

void C_ResBinInsAgent::GetPlainItems(int32_t part, int32_t* first, int32_t* count) {
  m_info->GetPlainItems(part, first, count);
}

void C_ResBinInsAgent::GetSampledItems(int32_t part, int32_t* p, int32_t* q, int32_t* r,
                                       int32_t* t) {
  // s and u only take the two answers that the callers of this class do not ask for.
  int32_t s = 0, u = 0;
  m_info->GetSampledItems(part, p, q, r, &s, t, &u);
}

int32_t C_ResBinInsAgent::GetSpecialItem(int32_t which) { return m_info->GetSpecialItem(which); }

int32_t C_ResBinInsAgent::IsItemSkipped(int32_t item) { return m_agent->IsItemAbsent(item); }

uint32_t C_ResBinInsAgent::GetLoopValue(int32_t item, int32_t loop) {
  return static_cast<uint32_t>(m_agent->GetLoopSize(item, loop));
}
