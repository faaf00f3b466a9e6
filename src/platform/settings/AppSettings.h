#pragma once
#include "platform/db/Db.h"

#include <QString>

// The per-user settings store of the workstation: QSettings under the
// application name "Calvett". The program only reads it; tessaly-admin writes it.
namespace settings {

struct DbConfig {
    QString svr;
    QString uid;
    QString pwd;
    QString dbname;
    QString edition = QStringLiteral("2000");

    db::ConnectionSettings connection() const { return {svr, uid, pwd, dbname}; }
};

// Keys of the store.
inline const QString kApplication = QStringLiteral("Calvett");
inline const QString kSection = QStringLiteral("DBConfig");
inline const QString kOrganisationKey = QStringLiteral("Organisation/Name");
inline const QString kAdminHashKey = QStringLiteral("Security/AdminPasswordHash");
inline const QString kContactUrlKey = QStringLiteral("Supplier/ContactUrl");

// The superuser's password when the store holds no hash of its own.
inline const QString kDefaultAdminPassword = QStringLiteral("calvet");
inline const QString kDefaultContactUrl = QStringLiteral("https://www.tessaly.example/contact");

// Path of the settings file (follows XDG_CONFIG_HOME).
QString filePath();

DbConfig readDbConfig();
QString organisationName();
QString adminPasswordHash();  // empty when not set
QString contactUrl();

// Written only by the admin tool: the file is made readable by its owner only.
void write(const DbConfig &cfg, const QString &organisation, const QString &adminHash);

}  // namespace settings
