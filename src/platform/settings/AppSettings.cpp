#include "platform/settings/AppSettings.h"

#include <QFile>
#include <QSettings>

namespace settings {

namespace {
QSettings store() { return QSettings(kApplication, kApplication); }
}  // namespace

QString filePath() { return store().fileName(); }

DbConfig readDbConfig() {
    QSettings s = store();
    s.beginGroup(kSection);
    DbConfig c;
    c.svr = s.value(QStringLiteral("Svr")).toString();
    c.uid = s.value(QStringLiteral("UID")).toString();
    c.pwd = s.value(QStringLiteral("PWD")).toString();
    c.dbname = s.value(QStringLiteral("DBname")).toString();
    c.edition = s.value(QStringLiteral("Edition"), QStringLiteral("2000")).toString();
    return c;
}

QString organisationName() { return store().value(kOrganisationKey).toString(); }

QString adminPasswordHash() { return store().value(kAdminHashKey).toString(); }

QString contactUrl() { return store().value(kContactUrlKey, kDefaultContactUrl).toString(); }

void write(const DbConfig &cfg, const QString &organisation, const QString &adminHash) {
    {
        QSettings s = store();
        s.beginGroup(kSection);
        s.setValue(QStringLiteral("Svr"), cfg.svr);
        s.setValue(QStringLiteral("UID"), cfg.uid);
        s.setValue(QStringLiteral("PWD"), cfg.pwd);
        s.setValue(QStringLiteral("DBname"), cfg.dbname);
        s.setValue(QStringLiteral("Edition"), cfg.edition);
        s.endGroup();
        s.setValue(kOrganisationKey, organisation);
        if (!adminHash.isEmpty())
            s.setValue(kAdminHashKey, adminHash);
        s.sync();
    }
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace settings
