/*
 * Keeps the command line, the ended flag and a replaceable end handler in process-wide variables.
 */
#include "core/Program.h"

#include <QApplication>

namespace core {

namespace {
QString g_commandLine;
bool g_ended = false;
std::function<void()> g_endHandler;
}  // namespace

void setCommandLine(const QString &line) { g_commandLine = line; }
QString CommandLine() { return g_commandLine; }

void EndProgram() {
    // Set before the handler runs, so that code it calls already sees programEnded() true.
    g_ended = true;
    if (g_endHandler) {
        g_endHandler();
        return;
    }
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

bool programEnded() { return g_ended; }
void setEndProgramHandler(std::function<void()> handler) { g_endHandler = std::move(handler); }
void resetProgramEnded() { g_ended = false; }

}  // namespace core
