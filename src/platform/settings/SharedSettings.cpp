#include "platform/settings/SharedSettings.h"

namespace settings::shared {

QString value(const db::Db &db, const QString &key) {
    return db.scalar(QStringLiteral("SELECT 设置值 FROM 系统设置 WHERE 设置项 = ?"), {key}).toString();
}

void setValue(const db::Db &db, const QString &key, const QString &value) {
    db::Transaction tx(db);
    if (db.execAffected(QStringLiteral("UPDATE 系统设置 SET 设置值 = ? WHERE 设置项 = ?"), {value, key}) == 0)
        db.exec(QStringLiteral("INSERT INTO 系统设置 (设置项, 设置值) VALUES (?, ?)"), {key, value});
    tx.commit();
}

bool handOverAllowed(const db::Db &db) { return value(db, kAllowHandOver) == QLatin1String("1"); }

void setHandOverAllowed(const db::Db &db, bool allowed) {
    setValue(db, kAllowHandOver, allowed ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace settings::shared
