// The writes of the large-object helper: a file appended to a row's
// large-object column.
#include "WriteTable.h"

#include "core/LargeObjects.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>

namespace writes {
namespace {

struct FileCase {
    core::LargeObjectField field;
    QString path;
};

QString fileWith(const QByteArray &bytes) {
    static QTemporaryDir dir;
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("lo%1.bin").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

const QByteArray kBytes("\x00\x01large\xff", 8);

// An attachment row of its own with an empty value, and a file for it.
void arrangeFile(World &w, FileCase &c) {
    const qint64 id = w.db.insertReturningId(u("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件) VALUES (?, '图', 'png', ?)"),
                                             {w.unique(QStringLiteral("WLO")), QByteArray("")});
    c.field = {u("合同附件"), u("附件"), id};
    c.path = fileWith(kBytes);
}

QByteArray stored(World &w, const FileCase &c) {
    return w.db.scalar(u("SELECT 附件 FROM 合同附件 WHERE ID = ?"), {c.field.id}).toByteArray();
}

const QString kHelper = u("a helper under the data functions that store files: who may act, and on which record in "
                          "which state, is their check (contracts::attachments::upload)");

template <class Entry>
void sameProbes(Entry &e) {
    e.checkDone([](World &w, FileCase &c) { EXPECT_EQ(stored(w, c), kBytes); })
        .probe(Probe::DeletedMeanwhile, "记录被删",
               [](World &w, FileCase &c) { w.other.exec(u("DELETE FROM 合同附件 WHERE ID = ?"), {c.field.id}); })
        .probe(Probe::CodeMissing, "文件不存在", [](World &, FileCase &c) { c.path += u(".none"); })
        .probe(Probe::CodeMissing, "字段不在大对象字段之列",
               [](World &, FileCase &c) { c.field.column = u("文件名"); })
        .na(Probe::ChangedMeanwhile, u("appends behind whatever the value holds now, as the Part says: nothing read is compared"))
        .na({Probe::StateNotOffered, Probe::OtherDepartment, Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother,
             Probe::EmployeeLeft},
            kHelper)
        .na({Probe::CodeWithBlanks, Probe::LongText}, u("takes a row's ID and a path, no text it stores"))
        .na(Probe::SameRowTwice, u("one file into one value"))
        .na(Probe::ThreeDecimals, u("takes no amount"))
        .na(Probe::NotGbk, u("stores bytes as they are"));
}

const bool kLargeObjects = [] {
    Add<FileCase> load("core::LoadFileToField", "core", "合同附件");
    load.arrange(arrangeFile).act([](World &, FileCase &c) {
        dlg::DialogScript script;
        return core::LoadFileToField(c.field, c.path) ? Outcome::done() : Outcome::refused(script.lastText());
    });
    sameProbes(load);

    Add<FileCase> append("core::appendFileToField", "core", "合同附件");
    append.arrange(arrangeFile).act([](World &w, FileCase &c) {
        const std::optional<QString> error = core::appendFileToField(w.db, c.field, c.path);
        return error ? Outcome::refused(*error) : Outcome::done();
    });
    sameProbes(append);
    return true;
}();

}  // namespace
}  // namespace writes
