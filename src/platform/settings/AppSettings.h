#pragma once
#include "platform/db/Db.h"

#include <QString>
#include <optional>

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
inline const QString kAllowHandOverKey = QStringLiteral("Security/AllowHandOver");
inline const QString kContactUrlKey = QStringLiteral("Supplier/ContactUrl");
inline const QString kBankListFolderKey = QStringLiteral("BankLists/Folder");

// The superuser's password while the shared database holds no hash of it
// (SharedSettings.h).
inline const QString kDefaultAdminPassword = QStringLiteral("calvet");
inline const QString kDefaultContactUrl = QStringLiteral("https://www.tessaly.example/contact");

// Path of the settings file (follows XDG_CONFIG_HOME).
QString filePath();

DbConfig readDbConfig();
QString organisationName();
// Whether this workstation accepts a log-on handed over on the command line;
// off unless tessaly-admin turned it on.
bool handOverAllowed();
QString contactUrl();
// The folder the cashier's bank list files are written to: the user's
// setting, or the user's documents folder.
QString bankListFolder();

// Written only by the admin tool. The file (and its folder) is created
// readable by its owner only, from its first byte. `allowHandOver` is
// written when given and otherwise left as it was.
void write(const DbConfig &cfg, const QString &organisation, std::optional<bool> allowHandOver = std::nullopt);

}  // namespace settings
