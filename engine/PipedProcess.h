// Runs one console tool as a child process with its standard output and
// standard error on one pipe, waits for its end and then hands out the
// child's output line by line. The build starts the pre-code converter
// through it.
//
// The command line follows the Windows rules: the program path comes first
// (quoted when it holds spaces), the arguments are split by the C runtime's
// quoting rules, and the program is started directly (no shell, no PATH
// search). The output is drained while the child runs, so a child that
// prints more than a pipe holds never stalls; the child's input is closed
// at once, so a child that asks a question reads the end of its input
// instead of waiting for an answer nobody gives.
//
// Calling order: Run once, then ReadLine until it answers 0.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class C_PipedProcess {
 public:
  C_PipedProcess();
  ~C_PipedProcess();
  C_PipedProcess(const C_PipedProcess&) = delete;
  C_PipedProcess& operator=(const C_PipedProcess&) = delete;

  // Text written to the child's standard input before it is closed (for
  // tests that answer a dialogue; the build gives none). Set before Run.
  void SetInputText(const std::string& text);

  // Creates the pipes, starts the child, drains its output and waits for
  // its end. 1 when the child ran (its exit code is then known), 0 when a
  // pipe or the process could not be created. Reports nothing itself.
  int Run(const std::string& commandLine);
  // The process part of Run: start, drain, wait. 1 when the child ran; 0
  // when it cannot be started, or when called without the pipes of Run.
  int Launch(const std::string& commandLine);
  // The next line of the child's output without its line break; runs of
  // line breaks end one line, so no empty line is handed out. 1 when a line
  // was given, 0 when the output is exhausted or the child never ran.
  int ReadLine(std::string& line);

  // The child's exit code; 128 + the signal number for a child killed by a
  // signal; 0 before a run.
  uint32_t GetExitCode() const { return m_exitCode; }

  // The arguments of a command line by the Windows C runtime's rules.
  static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

 private:
  bool Drain(int* status);
  void ClosePipes();

  int m_inputRead = -1;    // child's standard input
  int m_inputWrite = -1;   // parent's side of the input pipe
  int m_outputRead = -1;   // parent's side of the output pipe
  int m_outputWrite = -1;  // child's standard output and error
  int m_started = 0;       // 1 once the child was started and has ended
  std::string m_pending;   // output not yet handed out, from m_pendingPos
  size_t m_pendingPos = 0;
  pid_t m_pid = 0;
  uint32_t m_exitCode = 0;
  std::string m_inputText;
};
