#include "core/Connection.h"

#include "core/DatabaseAdvice.h"
#include "core/ErrorMessages.h"
#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Schema.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

namespace core {

namespace {
QString g_edition = QStringLiteral("2000");
QString g_organisation;

void tellConnectionFailed() {
    dlg::MsgBox(QStringLiteral("数据库连接失败!"), dlg::vbInformation, QStringLiteral("连接提示"));
}

}  // namespace

// A workstation upgrading an earlier build's database before any window
// runs a statement on it: the one maintenance a workstation opens.
class ConnectionUpgradeOpener {
public:
    static db::MaintenanceScope open(std::source_location where = std::source_location::current()) {
        return db::MaintenanceScope(db::Maintenance::ConnectionUpgrade, where);
    }
};

namespace {

// A database made by an earlier build is brought to this build's structure
// before any window runs a statement on it. A file of another program that
// the settings point at fails the connection instead, untouched; so does a
// database a later build upgraded, which this workstation must not touch
// until it is upgraded itself; and so does an upgrade that fails, which
// leaves the database as it was.
bool upgradeDatabase() {
    try {
        const db::MaintenanceScope upgrading = ConnectionUpgradeOpener::open();
        db::upgradeSystemDatabase(db::Db::shared());
        return true;
    } catch (const db::ForeignDatabaseError &e) {
        db::Db::close();
        dlg::MsgBox(QStringLiteral("错误信息：") + e.description(), dlg::vbInformation, QStringLiteral("信息文本"));
        tellConnectionFailed();
        return false;
    } catch (const db::NewerDatabaseError &e) {
        db::Db::close();
        dlg::MsgBox(e.description(), dlg::vbExclamation, QStringLiteral("连接提示"));
        return false;
    } catch (const db::DbError &e) {
        // Told as the admin tool tells it: a role or a user that may not
        // read the database is not sent to an upgrade that finds nothing to do.
        const QString why = whyNotUpgraded(db::Db::shared(), e, Reader::LogIn);
        db::Db::close();
        dlg::MsgBox(why, dlg::vbInformation, QStringLiteral("连接提示"));
        return false;
    }
}
}  // namespace

bool ConnectDatabase() {
    g_organisation = settings::organisationName();
    const settings::DbConfig cfg = settings::readDbConfig();
    g_edition = cfg.edition;
    if (OpenConnection(cfg.uid, cfg.pwd, cfg.dbname, cfg.svr))
        return upgradeDatabase();
    tellConnectionFailed();
    return false;
}

bool OpenConnection(const QString &uid, const QString &pwd, const QString &dbName, const QString &server) {
    const db::ConnectionSettings settings{server, uid, pwd, dbName};
    try {
        const db::Db db = db::Db::open(settings);
        // Let in, he could read but save nothing: every save would fail.
        if (db::openedForReadingOnly(db)) {
            db::Db::close();
            dlg::MsgBox(QStringLiteral("错误信息：") + notWritableAtLogIn(settings.database), dlg::vbInformation,
                        QStringLiteral("信息文本"));
            return false;
        }
        return true;
    } catch (const db::DbError &e) {
        const QString why = whyNotOpened(settings, e, Reader::LogIn).value_or(e.description());
        dlg::MsgBox(QStringLiteral("错误信息：") + why, dlg::vbInformation, QStringLiteral("信息文本"));
        return false;
    }
}

QDate serverDate(const db::Db &db) {
    const QDate date = dates::dateFromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    if (!date.isValid())
        throw db::DbError(-1, QStringLiteral("无法读取服务器日期"));
    return date;
}

QDate GetServerDate() {
    try {
        return serverDate(db::Db::shared());
    } catch (const db::DbError &e) {
        showNumberedError(e);
        return {};
    }
}

QString DbEdition() { return g_edition; }
QString OrganisationName() { return g_organisation; }

}  // namespace core
