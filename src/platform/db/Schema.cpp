#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>

namespace db {

QStringList splitStatements(const QString &ddl) {
    QStringList out;
    QString current;
    for (const QString &line : ddl.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty()))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QStringList applySchema(const Db &db, const QString &folder) {
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    Transaction tx(db);
    for (const QString &name : files) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(-1, QStringLiteral("无法读取 %1").arg(name));
        const QString ddl = db.dialect().applyTokens(QString::fromUtf8(f.readAll()));
        for (const QString &stmt : splitStatements(ddl)) {
            try {
                db.exec(stmt);
            } catch (const DbError &e) {
                throw DbError(e.number(), name + QStringLiteral(": ") + e.description());
            }
        }
    }
    tx.commit();
    return files;
}

}  // namespace db
