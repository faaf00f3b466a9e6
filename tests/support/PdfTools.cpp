/*
 * Runs a command-line tool to its end and hands back its output as text, or a failure message in
 * its place.
 */
#include "support/PdfTools.h"

#include <QProcess>

namespace test {

QString runTool(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    // waitForFinished also returns false when the tool could not be started, so a missing tool is
    // reported here too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &path, const QStringList &options) {
    // The "-" makes pdftotext write to standard output, which runTool returns, instead of to a
    // file.
    return runTool(QStringLiteral("pdftotext"), options + QStringList{path, QStringLiteral("-")});
}

}  // namespace test
