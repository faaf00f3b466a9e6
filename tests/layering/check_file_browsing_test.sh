#!/usr/bin/env bash
# The file browsing check on a small fixture tree: the clean tree passes
# (the door itself, and names in comments and strings elsewhere), and each
# planted dialog, file list or type sniff outside the door fails the check,
# which names the offending line.
set -uo pipefail
check=${1:?path of check-file-browsing.py}
source "$(dirname "$0")/planted_lines.sh"

reset_tree() {
    rm -rf "${tree:?}"/*
    plant platform/ui/dialogs/Dialogs.cpp '#include <QFileDialog>' 'QFileDialog d(parent);' 'QMimeDatabase types;'
    plant platform/ui/dialogs/FileLists.cpp 'class Icons : public QFileIconProvider {};'
    plant platform/ui/ChineseDesktop.cpp 'if (qstrcmp(context, "QAbstractFileIconProvider") != 0)'
    plant core/ExportWindow.cpp '// asks dlg::GetSaveFileName, never a QFileDialog' \
        '/* a QPrintDialog would list' '   the files of the folder */' 'const char *s = R"(QMimeDatabase)";'
}
run_check() { python3 "$check" "$tree"; }

check_planted_lines <<'CASES'
core/ExportWindow.cpp|QString f = QFileDialog::getSaveFileName(this);|a file dialog outside the door
masterdata/PhotoWindow.cpp|#include <QFileDialog>|a file dialog's header outside the door
contracts/ContractAttachments.cpp|const QMimeType t = QMimeDatabase().mimeTypeForFile(path);|a type sniff outside the door
funds/FolderPicker.cpp|auto *files = new QFileSystemModel(this);|a file list outside the door
platform/print/PrinterSurface.cpp|QPrintDialog d(printer_.get());|a printer dialog outside the door
core/MainWindow.cpp|QDesktopServices::openUrl(url);|the desktop's opener outside the door
platform/ui/controls/FlexGrid.cpp|class FileIcons : public QAbstractFileIconProvider {};|an icon provider outside the door
budget/ReportWindow.cpp|QPageSetupDialog d(&printer, this); // page set-up|a page set-up dialog outside the door
CASES
