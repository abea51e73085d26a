#pragma once
#include <QString>
#include <string>

// Who hears of what goes wrong while the program ends. At the window's own
// close the user is at the screen, and a failure goes to the error box. At an
// end requested by SIGTERM or SIGINT nobody may be there to click a box, which
// would hold the end for ever: the failure goes to stderr with its reason, and
// the exit code says that the end was not clean. User-interface thread only.

// From now on the end is one a signal asked for.
void SetEndBySignal();
// A failure at the end: `text` in the error box, or at a signal's end
// "velantrix: <text>: <reason>" on stderr.
void ReportEndFailure(const QString& text, const std::string& reason);
// Something the user should know that asks for no answer: "velantrix: <text>" on stderr.
void NoteOnStderr(const std::string& text);
// 1 once a failure went to stderr, else 0: the program's exit code.
int EndExitCode();
// Back to the start of a run (tests).
void ResetEndReport();
