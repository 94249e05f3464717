// Numbered errors turned into messages.
//
// C_CUErrHandler collects error codes with their formatted texts while a
// component works (the equation manager, the systematizer, the checker) and
// flushes them afterwards to the host's output window:
//   mode 0  nothing is sent;
//   mode 1  all texts joined, each followed by a line feed, in one
//           information line without file (cut to 255 characters by
//           SendOutputLine);
//   mode 2  one line of the configured kind for each text, with the source
//           location when one was given.
// The collection stays after a flush; Clear empties it.
//
// The C_ErrBase family reports errors and warnings at once from a table of
// message texts, counts them against limits (65535 each; beyond that they
// are dropped without notice), and shows each in a message box
// (C_ErrPopup) or sends it to the output window (C_ErrWnd).
#pragma once
#include "common/CUElementList.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "platform/Window.h"

#include <cstdarg>
#include <cstdint>

// One row of a component's message table. Tables are searched from the
// first row; the first row with the code wins.
struct S_MsgTableRow {
  uint32_t code;
  char text[256];
};

// Output modes of C_CUErrHandler::SetOutput.
constexpr int32_t ERR_OUTPUT_NONE = 0;
constexpr int32_t ERR_OUTPUT_JOINED = 1;
constexpr int32_t ERR_OUTPUT_LINES = 2;

class I_CUErrHandler {
 public:
  virtual int32_t GetCount() = 0;                                       // 0
  // True and the code; false beyond the end.
  virtual bool GetCodeAt(int32_t index, uint32_t* code) = 0;            // 1
  // The text, or null beyond the end.
  virtual const char* GetTextAt(int32_t index) = 0;                     // 2
  // Mode (ERR_OUTPUT_*), the line kind used in mode 2, the output window.
  virtual void SetOutput(int32_t mode, int32_t kind, platform::HWND window) = 0;  // 3
  // Sends every line of mode 2 with this file (null: empty) and line.
  virtual void SetSourceLocation(const char* file, int32_t line) = 0;   // 4
  virtual void Flush() = 0;                                             // 5
  virtual void Clear() = 0;                                             // 6
  // Finds the first of `rows` rows with the code and reports its text as
  // the format (slot 9); 0 when no row has the code.
  virtual int32_t ReportFromTable(const S_MsgTableRow* table, int32_t rows, uint32_t code,
                                  va_list args) = 0;                    // 7
  virtual int32_t ReportFromTableF(const S_MsgTableRow* table, int32_t rows, uint32_t code,
                                   ...) = 0;                            // 8
  // Formats the text (at most 2047 characters) and appends the code and
  // the text; returns 1.
  virtual int32_t ReportV(uint32_t code, const char* format, va_list args) = 0;  // 9
  virtual int32_t ReportF(uint32_t code, const char* format, ...) = 0;  // 10
  // Last, so that it shifts no slot: handlers are owned and deleted by
  // the component that made them, inside one library.
  virtual ~I_CUErrHandler() = default;                                  // 11
};

class C_CUErrHandler : public I_CUErrHandler {
 public:
  C_CUErrHandler() = default;

  int32_t GetCount() override;
  bool GetCodeAt(int32_t index, uint32_t* code) override;
  const char* GetTextAt(int32_t index) override;
  void SetOutput(int32_t mode, int32_t kind, platform::HWND window) override;
  void SetSourceLocation(const char* file, int32_t line) override;
  void Flush() override;
  void Clear() override;
  int32_t ReportFromTable(const S_MsgTableRow* table, int32_t rows, uint32_t code,
                          va_list args) override;
  int32_t ReportFromTableF(const S_MsgTableRow* table, int32_t rows, uint32_t code,
                           ...) override;
  int32_t ReportV(uint32_t code, const char* format, va_list args) override
      __attribute__((format(printf, 3, 0)));
  int32_t ReportF(uint32_t code, const char* format, ...) override
      __attribute__((format(printf, 3, 4)));

 private:
  C_CUElementList<uint32_t> m_codes;
  C_CUStringList m_texts;  // one text for each code, in the same order
  platform::HWND m_window = nullptr;
  int32_t m_mode = ERR_OUTPUT_NONE;
  int32_t m_kind = 0;
  bool m_hasLocation = false;
  C_CUString m_file;
  int32_t m_line = -1;
};

// Reports numbered errors and warnings at once. The message table is an
// array of `rowCount` texts indexed by message number, owned by the caller;
// a text may hold one "%d", which receives the line number, and further
// conversions for the variable arguments.
class C_ErrBase {
 public:
  C_ErrBase(const char* title, const char* const* table, int32_t rowCount);
  virtual ~C_ErrBase() = default;

  // While the count is below its limit: count the message, format it with
  // the line and the arguments (at most 511 characters) and hand it to
  // Output with kind 3 (error) or 2 (warning). A number the table does not
  // hold is dropped and not counted.
  virtual void ReportError(uint32_t number, int32_t line, ...);
  virtual void ReportWarning(uint32_t number, int32_t line, ...);
  // A message box without owner (caption the title, OK). Kind 3 counts an
  // error, kind 2 a warning. Returns the kind.
  virtual int32_t Show(const char* text, int32_t kind);
  virtual void Output(const char* text, int32_t line, int32_t kind) = 0;

  int32_t GetErrorCount() const { return m_errorCount; }
  int32_t GetWarningCount() const { return m_warningCount; }

 protected:
  void Report(int32_t kind, uint32_t number, int32_t line, va_list args);

  int32_t m_errorCount = 0;
  int32_t m_warningCount = 0;
  int32_t m_errorLimit = 65535;
  int32_t m_warningLimit = 65535;
  C_CUString m_title;
  const char* const* m_table;
  int32_t m_rowCount;
};

// Each message in a message box without owner, caption the title.
class C_ErrPopup : public C_ErrBase {
 public:
  C_ErrPopup(const char* title, const char* const* table, int32_t rowCount)
      : C_ErrBase(title, table, rowCount) {}
  void Output(const char* text, int32_t line, int32_t kind) override;
};

// Each message as an output line with the source file name and the line.
class C_ErrWnd : public C_ErrBase {
 public:
  C_ErrWnd(const char* title, const char* const* table, int32_t rowCount, platform::HWND window,
           const char* fileName);
  void Output(const char* text, int32_t line, int32_t kind) override;

 private:
  C_CUString m_fileName;
  platform::HWND m_window;
};
