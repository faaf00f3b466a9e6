#pragma once
#include <QString>
#include <functional>

// The program as a whole: its command line and its end.
namespace core {

void setCommandLine(const QString &line);
QString CommandLine();

// Ends the program at once (cancel at log-in, failed connection, closing
// the main window). Tests replace the handler to observe it.
void EndProgram();
bool programEnded();
void setEndProgramHandler(std::function<void()> handler);
void resetProgramEnded();

}  // namespace core
