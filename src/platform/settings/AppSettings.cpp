#include "platform/settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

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

QString contactUrl() { return store().value(kContactUrlKey, kDefaultContactUrl).toString(); }

QString bankListFolder() {
    const QString chosen = store().value(kBankListFolderKey).toString().trimmed();
    return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : chosen;
}

QString contractTemplateFolder() {
    const QString chosen = store().value(kContractTemplateFolderKey).toString().trimmed();
    return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : chosen;
}

namespace {

// Sets the process's file-creation mask for as long as it lives.
class CreationMask {
public:
    explicit CreationMask(mode_t mask) : previous_(::umask(mask)) {}
    ~CreationMask() { ::umask(previous_); }
    CreationMask(const CreationMask &) = delete;
    CreationMask &operator=(const CreationMask &) = delete;

private:
    mode_t previous_;
};

}  // namespace

void write(const DbConfig &cfg, const QString &organisation) {
    // The file is replaced through a new temporary file: created under an
    // owner-only mask, it is never readable by others, not even for a moment.
    const CreationMask ownerOnly(S_IRWXG | S_IRWXO);
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFile::exists(path))  // written by an older version, or by hand
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QSettings s = store();
    s.beginGroup(kSection);
    s.setValue(QStringLiteral("Svr"), cfg.svr);
    s.setValue(QStringLiteral("UID"), cfg.uid);
    s.setValue(QStringLiteral("PWD"), cfg.pwd);
    s.setValue(QStringLiteral("DBname"), cfg.dbname);
    s.setValue(QStringLiteral("Edition"), cfg.edition);
    s.endGroup();
    s.setValue(kOrganisationKey, organisation);
    // Older versions kept the superuser's hash and the hand-over switch
    // here; they live in the shared database now.
    s.remove(QStringLiteral("Security/AdminPasswordHash"));
    s.remove(kAllowHandOverKey);
    s.sync();
}

}  // namespace settings
