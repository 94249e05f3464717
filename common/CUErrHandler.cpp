/*
 * Turns numbered messages into text along two separate paths. In the collecting handler the other
 * report methods end in ReportV, which appends code and text to two parallel lists; nothing goes
 * out until Flush, which uses the mode, kind, window and location set before it. The C_ErrBase
 * family keeps no messages: Report checks the table and the limit, counts, formats and passes the
 * text straight to the subclass's Output.
 */
#include "common/CUErrHandler.h"

#include "common/OutputLine.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <string>

// ---- C_CUErrHandler ---------------------------------------------------------

int32_t C_CUErrHandler::GetCount() { return m_codes.GetCount(); }

bool C_CUErrHandler::GetCodeAt(int32_t index, uint32_t* code) {
  // Read into a local because GetAt returns 0 for a null value pointer, which would make a valid
  // index look like one past the end when the caller passes no code pointer.
  uint32_t value = 0;
  if (!m_codes.GetAt(index, &value)) return false;
  if (code) *code = value;
  return true;
}

const char* C_CUErrHandler::GetTextAt(int32_t index) { return m_texts.GetAt(index); }

void C_CUErrHandler::SetOutput(int32_t mode, int32_t kind, platform::HWND window) {
  m_mode = mode;
  m_kind = kind;
  m_window = window;
}

void C_CUErrHandler::SetSourceLocation(const char* file, int32_t line) {
  m_hasLocation = true;
  m_file = file;  // null gives the empty text
  m_line = line;
}

void C_CUErrHandler::Flush() {
  if (m_mode == ERR_OUTPUT_NONE) return;
  std::string joined;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const char* text = GetTextAt(i);
    if (!text) continue;
    if (m_mode == ERR_OUTPUT_LINES) {
      SendOutputLine(m_window, m_kind, text, m_hasLocation ? m_file.GetText() : nullptr,
                     m_hasLocation ? m_line : 0);
    } else {
      joined += text;
      joined += '\n';
    }
  }
  // Texts "A" and "B" go out as "A\nB\n"; m_kind and the location play no part here. An empty
  // collection still sends one empty text.
  if (m_mode == ERR_OUTPUT_JOINED) SendOutputLine(m_window, OUTPUT_INFO, joined.c_str(), nullptr, 0);
}

// Both lists are emptied together, as an index must mean the same message in each. The output
// settings and the location stay.
void C_CUErrHandler::Clear() {
  m_codes.RemoveAll();
  m_texts.RemoveAll();
}

int32_t C_CUErrHandler::ReportFromTable(const S_MsgTableRow* table, int32_t rows, uint32_t code,
                                        va_list args) {
  if (!table) return 0;
  for (int32_t i = 0; i < rows; ++i) {
    if (table[i].code == code) return ReportV(code, table[i].text, args);
  }
  return 0;
}

int32_t C_CUErrHandler::ReportFromTableF(const S_MsgTableRow* table, int32_t rows, uint32_t code,
                                         ...) {
  va_list args;
  va_start(args, code);
  int32_t result = ReportFromTable(table, rows, code, args);
  va_end(args);
  return result;
}

int32_t C_CUErrHandler::ReportV(uint32_t code, const char* format, va_list args) {
  char text[2048] = {};
  // A null format still adds an entry, with an empty text, so the two lists keep equal lengths.
  if (format) std::vsnprintf(text, sizeof text, format, args);
  m_codes.Add(code);
  m_texts.Add(text);
  return 1;
}

int32_t C_CUErrHandler::ReportF(uint32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = ReportV(code, format, args);
  va_end(args);
  return result;
}

// ---- C_ErrBase ----------------------------------------------------------------

namespace {

// The table text (at most 259 characters) with its "%d" replaced by the
// line number; every other conversion is left for the variable arguments.
// Only the first "%d" takes the line: a text holds at most one. A '^' of
// the text stays as it is (masking the other '%' with '^' while the line
// goes in would turn a '^' of the text into a conversion).
std::string InsertLineNumber(const char* entry, int32_t line) {
  std::string text(entry);
  if (text.size() > 259) text.resize(259);
  size_t pos = text.find("%d");
  if (pos != std::string::npos) text.replace(pos, 2, std::to_string(line));
  return text;
}

}  // namespace

C_ErrBase::C_ErrBase(const char* title, const char* const* table, int32_t rowCount)
    : m_title(title), m_table(table), m_rowCount(rowCount) {}

void C_ErrBase::ReportError(uint32_t number, int32_t line, ...) {
  va_list args;
  va_start(args, line);
  Report(OUTPUT_ERROR, number, line, args);
  va_end(args);
}

void C_ErrBase::ReportWarning(uint32_t number, int32_t line, ...) {
  va_list args;
  va_start(args, line);
  Report(OUTPUT_WARNING, number, line, args);
  va_end(args);
}

void C_ErrBase::Report(int32_t kind, uint32_t number, int32_t line, va_list args) {
  if (!m_table || number >= static_cast<uint32_t>(m_rowCount) || !m_table[number]) return;
  int32_t& count = kind == OUTPUT_ERROR ? m_errorCount : m_warningCount;
  int32_t limit = kind == OUTPUT_ERROR ? m_errorLimit : m_warningLimit;
  // With the limit at 65535, the 65535th message still goes out and the next is dropped. Show
  // raises the same counts without this test, so a count can pass its limit; >= covers that.
  if (count >= limit) return;
  ++count;
  std::string format = InsertLineNumber(m_table[number], line);
  char text[512] = {};
  std::vsnprintf(text, sizeof text, format.c_str(), args);
  Output(text, line, kind);
}

int32_t C_ErrBase::Show(const char* text, int32_t kind) {
  platform::MessageBox(nullptr, text, m_title.GetText(), platform::MB_OK);
  if (kind == OUTPUT_ERROR) ++m_errorCount;
  if (kind == OUTPUT_WARNING) ++m_warningCount;
  return kind;
}

void C_ErrPopup::Output(const char* text, int32_t /*line*/, int32_t /*kind*/) {
  // Opens the box directly, not through Show, which would count again what Report has already
  // counted.
  platform::MessageBox(nullptr, text, m_title.GetText(), platform::MB_OK);
}

C_ErrWnd::C_ErrWnd(const char* title, const char* const* table, int32_t rowCount,
                   platform::HWND window, const char* fileName)
    : C_ErrBase(title, table, rowCount), m_fileName(fileName), m_window(window) {}

void C_ErrWnd::Output(const char* text, int32_t line, int32_t kind) {
  // The line is passed on its own even when the text already holds it in place of a "%d".
  SendOutputLine(m_window, kind, text, m_fileName.GetText(), line);
}
