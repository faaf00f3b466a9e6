// Reading back a PDF that a test printed, with the desktop's PDF tools
// (pdftotext, pdfinfo, pdffonts of poppler-utils).
#pragma once
#include <QString>
#include <QStringList>

namespace test {

// What the tool writes to its standard output, or a text that names the
// failure (so that a check for printed text fails and shows why).
QString runTool(const QString &tool, const QStringList &args);

// The text of a PDF as a reader extracts it, with pdftotext's options.
QString pdfText(const QString &path, const QStringList &options = {});

}  // namespace test
