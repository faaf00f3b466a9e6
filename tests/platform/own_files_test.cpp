// The writers of files a user names (bank lists, workbooks, PDF output)
// on a disk that is full or only reads: each says in Chinese what failed and
// where, leaves no file of its own behind, and keeps a file that was there.
#include "platform/print/PdfText.h"
#include "platform/print/PrinterSurface.h"
#include "platform/util/OwnFiles.h"
#include "platform/workbook/WorkbookWriter.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

files::CheckedPath checked(const QString &path) { return files::admit(path).value(); }

workbook::ExportRequest sheetAt(const QString &path) {
    workbook::ExportRequest r;
    r.grid = print::GridContent::fromRows({{"名称", "金额"}, {"办公费", "1,234.50"}});
    r.marks.assign(r.grid.cols, true);
    r.path = checked(path);
    r.title = s("经费预算表");
    r.sheetName = s("Sheet1");
    return r;
}

// Each writer writes `path`; it gives what the user is told, or nothing
// when the file was written.
struct Writer {
    const char *name;
    std::function<QString(const QString &path)> write;
    // What an earlier file at the path holds, written before the disk fills.
    std::function<void(const QString &path)> earlier;
    // What the user is told of the path when the system says `why`, for a
    // new file or one `over` the earlier.
    std::function<QString(const QString &path, const QString &why, bool over)> told;
};

QString writeFailure(const QString &path, const QString &why, bool) {
    return s("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

void plainFile(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an earlier file, kept");
}

const std::vector<Writer> &writers() {
    static const std::vector<Writer> all = {
        {"bytes at once",
         [](const QString &path) {
             QString error;
             return files::writeOwnerOnly(checked(path), QByteArray("6222020200112233445,张三,120.50\r\n"), &error)
                        ? QString()
                        : error;
         },
         plainFile, writeFailure},
        {"bytes in pieces",
         [](const QString &path) {
             QString error;
             const bool written = files::writeOwnerOnly(
                 checked(path),
                 [](QIODevice &f) {
                     for (int i = 0; i < 3; ++i)
                         f.write(QByteArray(1500, 'x'));
                 },
                 &error);
             return written ? QString() : error;
         },
         plainFile, writeFailure},
        // A new workbook is copied whole into place; a sheet goes into an
        // earlier workbook through the archive's own rewrite.
        {"a workbook",
         [](const QString &path) { return workbook::writeGrid(sheetAt(path)).error; },
         [](const QString &path) { ASSERT_TRUE(workbook::writeGrid(sheetAt(path)).ok()); },
         [](const QString &path, const QString &why, bool over) {
             return over ? s("无法保存工作簿“%1”：%2").arg(QDir::toNativeSeparators(path), why) : writeFailure(path, why, over);
         }},
        {"a PDF",
         [](const QString &path) {
             print::PrinterSurface pdf(checked(path));
             pdf.Print(s("报销凭证"));
             return pdf.EndDoc() ? QString() : pdf.errorText();
         },
         plainFile, writeFailure},
    };
    return all;
}

// Every writer, onto a new name and over an earlier file, on a disk with
// no byte left, and on one that only reads.
TEST(OwnFiles, AFileIsWrittenWholeOrTheUserIsToldAndAnEarlierFileStays) {
    for (const bool full : {true, false}) {
        for (const Writer &w : writers()) {
            for (const bool over : {false, true}) {
                SCOPED_TRACE(std::string(w.name) + (full ? " on a full disk" : " on a disk that only reads") +
                             (over ? ", over an earlier file" : ", a new file"));
                test::SmallDisk disk;
                TESSALY_NEED_SMALL_DISK(disk);
                const QString earlier = disk.filePath(s("earlier.out")), path = over ? earlier : disk.filePath(s("new.out"));
                w.earlier(earlier);
                const QByteArray before = bytesOf(earlier);
                full ? disk.fill() : disk.makeReadOnly();
                EXPECT_EQ(w.write(path).toStdString(), w.told(path, full ? s("磁盘空间不足") : s("磁盘只能读取"), over).toStdString());
                EXPECT_EQ(disk.files(), QStringList{s("earlier.out")});
                EXPECT_EQ(bytesOf(earlier), before);
            }
        }
    }
}

// The same writers with room to write: each file is there, whole.
TEST(OwnFiles, WithRoomEveryWriterLeavesItsFileWhole) {
    QTemporaryDir dir;
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        const QString path = dir.filePath(s(w.name));
        EXPECT_EQ(w.write(path), QString());
        EXPECT_GT(QFileInfo(path).size(), 0);
        if (QByteArrayView(w.name) == "a PDF") {
            EXPECT_TRUE(print::isWholePdf(bytesOf(path)));
        }
    }
}

// A PDF that lost a piece on its way to the disk, or its end, is not whole.
TEST(OwnFiles, APdfIsWholeOnlyWithItsEndAndItsTableWhereTheTrailerSays) {
    const QByteArray whole = "%PDF-1.4\n1 0 obj<<>>endobj\nxref\n0 1\ntrailer<<>>\nstartxref\n27\n%%EOF\n";
    ASSERT_EQ(whole.indexOf("xref"), 27);
    EXPECT_TRUE(print::isWholePdf(whole));
    EXPECT_FALSE(print::isWholePdf(QByteArray()));
    EXPECT_FALSE(print::isWholePdf(whole.left(whole.size() - 7)));              // no end mark
    EXPECT_FALSE(print::isWholePdf(QByteArray(whole).remove(9, 6)));           // a piece lost before the table
    EXPECT_FALSE(print::isWholePdf(QByteArray(whole).replace("27", "x7")));    // no offset
}

}  // namespace
