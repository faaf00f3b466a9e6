#!/usr/bin/env bash
# The file browsing check on a small fixture tree: the clean tree passes (the
# dialogs door itself; files opened through a checked path; a file on the
# check's allowed list; names in comments and strings; functions that are
# only named open or load), and each planted dialog, file list, type sniff,
# or file opened from a name that did not pass the file door fails the
# check, which names the offending line.
set -uo pipefail
check=${1:?path of check-file-browsing.py}
source "$(dirname "$0")/planted_lines.sh"

reset_tree() {
    rm -rf "${tree:?}"/*
    plant platform/ui/dialogs/Dialogs.cpp '#include <QFileDialog>' 'QFileDialog d(parent);' 'QMimeDatabase types;' \
        'return QDesktopServices::openUrl(file ? QUrl::fromLocalFile(file->openable()) : address);'
    plant platform/ui/dialogs/FileLists.cpp 'class Icons : public QFileIconProvider {};'
    plant platform/ui/ChineseDesktop.cpp 'if (qstrcmp(context, "QAbstractFileIconProvider") != 0)'
    plant core/ExportWindow.cpp '// asks dlg::GetSaveFileName, never a QFileDialog' \
        '/* a QPrintDialog would list' '   the files of the folder */' 'const char *s = R"(QMimeDatabase)";'
    plant platform/util/OwnFiles.cpp '#include <QSaveFile>' 'QSaveFile f(path.openable());' 'QFile g(path.openable());'
    plant platform/workbook/XlsxPackage.cpp 'zip_t *z = zip_open(QFile::encodeName(path.openable()).constData(),' \
        '                   flags, &code);'
    plant platform/db/Schema.cpp 'QFile f(folder + QLatin1Char(/) + name);'
    plant core/LargeObjects.cpp 'void sendFile(QFile &f, qint64 length);' 'QFile f;' 'QFile::remove(path);' \
        'if (QFile::exists(path) && QFileInfo(path).size() > limit)' '// QFile f(path) would drop the locks' \
        'const char *s = "zip_open(path)";'
    plant core/MainWindow.cpp 'QPixmap picture;' 'if (!picture.load(file->openable()))' 'QPixmap pm(16, 16);' \
        'QImage image(240, 160, QImage::Format_RGB32);' 'image.save(&buffer, "JPG");'
    plant funds/FundList.cpp 'if (auto f = kind_.load(db, number))' 'Form *w = windows::open(name);' \
        'const Db db = Db::open(settings);' 'const bool on = g_guard.load();'
    plant reimbursement/VoucherWindow.h 'void open(int mode);' 'Form *open(const QString &name);'
    plant reimbursement/VoucherWindow.cpp 'open(contract);' 'void frm财务凭证打印::open(int mode) {'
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
platform/workbook/XlsxPackage.cpp|zip_t *z = zip_open(QFile::encodeName(path).constData(), 0, &code);|libzip on a name that did not pass the file door
platform/workbook/WorkbookWriter.cpp|lxw_workbook *wb = workbook_new(name.constData());|the workbook writer on an unchecked name
core/ExportWindow.cpp|QFile f(path);|a QFile on an unchecked name
core/LargeObjects.cpp|auto *f = new QFile(path);|a QFile made with new on an unchecked name
platform/util/OwnFiles.cpp|QSaveFile f(path);|a save file on an unchecked name
core/LargeObjects.cpp|f.setFileName(path);|a QFile named after it was made
core/Copy.cpp|QFile::copy(from, to);|a copy, which opens both files
core/Reader.cpp|std::ifstream in(path.toStdString());|a stream on an unchecked name
core/Reader.cpp|std::ofstream out; out.open(name);|a stream opened after it was made
core/Reader.cpp|FILE *f = fopen(name, "rb");|fopen
core/Reader.cpp|const int fd = ::open(name, O_RDONLY);|the system's open
core/Reader.cpp|if (open(name, O_RDONLY) < 0)|the system's open without its qualifier
platform/print/PrinterSurface.cpp|printer_->setOutputFileName(pdfPath);|a PDF printed into an unchecked name
platform/print/Pdf.cpp|QPdfWriter writer(path);|a PDF writer on an unchecked name
core/MainWindow.cpp|QPixmap background; background.load(backgroundPath_);|a picture read from an unchecked name
masterdata/PhotoWindow.cpp|QImageReader reader(path);|a picture reader on an unchecked name
core/Settings.cpp|QSettings s(path, QSettings::IniFormat);|a settings file by its name
platform/ui/dialogs/Dialogs.cpp|return QDesktopServices::openUrl(QUrl::fromLocalFile(path));|the desktop's opener in the dialogs door on an unchecked name
platform/db/Schema.cpp|zip_t *z = zip_open(name, 0, &code);|an allowed file opening what its entry does not allow
CASES
