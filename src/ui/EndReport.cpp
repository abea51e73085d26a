/*
 * Two file-level flags route end-time failures. SetEndBySignal sends ReportEndFailure's text to
 * stderr instead of the error box, and each such failure makes EndExitCode return 1 until
 * ResetEndReport clears both.
 */
#include "ui/EndReport.h"

#include <cstdio>

#include "ui/MessageBoxes.h"

namespace {
bool endBySignal = false;
bool failedOnStderr = false;
}  // namespace

void SetEndBySignal() {
  endBySignal = true;
}

void ReportEndFailure(const QString& text, const std::string& reason) {
  if (!endBySignal) {
    ShowErrorBox(text);
    return;
  }
  std::string line = text.toLocal8Bit().toStdString();
  if (!reason.empty()) line += ": " + reason;
  NoteOnStderr(line);
  // NoteOnStderr on its own leaves this unset, so a plain note keeps the exit code at 0.
  failedOnStderr = true;
}

void NoteOnStderr(const std::string& text) {
  std::fprintf(stderr, "velantrix: %s\n", text.c_str());
  std::fflush(stderr);
}

int EndExitCode() {
  return failedOnStderr ? 1 : 0;
}

void ResetEndReport() {
  endBySignal = false;
  failedOnStderr = false;
}
