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
// Where older versions kept the hand-over switch (it is in the database now,
// SharedSettings.h): removed from the user's file when it is written.
inline const QString kAllowHandOverKey = QStringLiteral("Security/AllowHandOver");
inline const QString kContactUrlKey = QStringLiteral("Supplier/ContactUrl");
inline const QString kBankListFolderKey = QStringLiteral("BankLists/Folder");
inline const QString kContractTemplateFolderKey = QStringLiteral("Contracts/TemplateFolder");

// The superuser's password while the shared database holds no hash of it
// (SharedSettings.h).
inline const QString kDefaultAdminPassword = QStringLiteral("calvet");
inline const QString kDefaultContactUrl = QStringLiteral("https://www.tessaly.example/contact");

// Path of the settings file (follows XDG_CONFIG_HOME).
QString filePath();

DbConfig readDbConfig();
QString organisationName();
QString contactUrl();
// The folder the cashier's bank list files are written to: the user's
// setting, or the user's documents folder.
QString bankListFolder();
// The folder of the contracts' main-terms templates: the user's setting, or
// the user's data folder (the program's folder is not writable).
QString contractTemplateFolder();

// Written only by the admin tool. The file (and its folder) is created
// readable by its owner only, from its first byte.
void write(const DbConfig &cfg, const QString &organisation);

}  // namespace settings
