#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <source_location>

// Writes only through guarded functions. A data function that writes (with
// its record check, its state table, its acting user and its door checks)
// opens a GuardedWrite for as long as it runs; a write statement (INSERT,
// UPDATE, DELETE, or a definition) of the program's code that runs with none
// open is a write nobody guarded. In the test build the database layer
// refuses such a statement, so the test that ran it fails whatever the
// function is called and wherever it stands; and the suite tells which
// guarded writes it opened, so that the table of writes the probe battery
// runs over is checked against what ran, not against names.
namespace db {

class GuardedWrite {
public:
    // Named by the function that opens it (its qualified name, as the table
    // of writes names it). Only write frames open one; a helper that writes
    // for one takes its hold (Held.h), never "a guarded write is open".
    explicit GuardedWrite(std::source_location where = std::source_location::current());
    ~GuardedWrite();
    GuardedWrite(const GuardedWrite &) = delete;
    GuardedWrite &operator=(const GuardedWrite &) = delete;

    const QString &name() const { return name_; }

private:
    friend class MaintenanceScope;
    GuardedWrite(const QString &name, std::source_location where);
    QString name_;
};

// The maintenance that writes while no window works on the database, each
// by the name the table of writes knows it by: the admin tool's init,
// upgrade, settings, workstation role and demo, the schema's apply and upgrade, and the
// upgrade a workstation's connection runs.
enum class Maintenance {
    AdminInit,         // admin::init
    AdminUpgrade,      // admin::upgrade
    AdminSettings,     // admin::writeSettings
    AdminWorkstationRole,  // admin::grantWorkstationRole
    AdminDemo,         // admin::demo::fill
    ApplySchema,       // db::applySchema
    UpgradeSchema,     // db::upgradeSystemDatabase
    ConnectionUpgrade, // core::ConnectDatabase
};
QString maintenanceName(Maintenance m);

}  // namespace db

// The only code that opens a maintenance scope: the admin tool's commands,
// the schema's apply and upgrade, and a workstation's connection upgrading
// an earlier build's database. Each is defined beside that code alone.
namespace admin {
class MaintenanceOpener;
}
namespace core {
class ConnectionUpgradeOpener;
}

namespace db {
class SchemaMaintenanceOpener;

// A guarded write of maintenance, named from the closed list above and
// never by a caller's text. It turns the check of held rows off (the
// maintenance writes as a fresh installation holds its rows), so none of the
// program's code but its openers opens one: a workstation's write holds what
// it changes. (The openers are friends by name and forTests goes by the
// file's path, so a program of its own could open one; the check of held
// rows is no boundary against such a program, HeldRows.h.)
class MaintenanceScope {
public:
    // The project's own tests call the maintenance's writers (the schema's
    // apply, the shared settings) as the admin tool does: opened from code
    // of the project's tests folder, and refused (DbError) anywhere else,
    // whatever program it runs in.
    static MaintenanceScope forTests(Maintenance m, std::source_location where = std::source_location::current());

private:
    explicit MaintenanceScope(Maintenance m, std::source_location where) : scope_(maintenanceName(m), where) {}
    friend class admin::MaintenanceOpener;
    friend class core::ConnectionUpgradeOpener;
    friend class SchemaMaintenanceOpener;

    GuardedWrite scope_;
};

// Whether a scope opened by name (the maintenance of the admin tool and the
// schema, which write as a fresh installation holds its rows) is open on
// this thread: the holds of a workstation's write do not apply to it.
bool inMaintenanceScope();
// A number for the outermost guarded write open on this thread, new each
// time one opens; 0 with none open. What a write held belongs to it.
quint64 outermostWriteNumber();
// Whether the code at `file` is the program's (not a test's own fixtures).
bool isProgramCode(const char *file);

// The qualified name of the function a source location's function name
// gives ("db::WriteResult ns::f(const db::Db&, int)" → "ns::f"; the
// function around a lambda for the lambda's).
QString functionNameOf(const char *functionName);

// The innermost guarded write open on this thread; empty with none.
QString openGuardedWrite();

// For the numbers' counters (Numbering.h), rows of no record that a write
// takes its number from: throws DbError, in the program as in the tests,
// when no guarded write is open. Helpers that write for a record take its
// hold instead (Held.h).
void requireGuardedWriteForCounter(const QString &what);

// What the database layer does with a write statement of the program's code
// that runs outside every guarded write: nothing (the program), note it
// (a run that only wants to know), or refuse it with a DbError after noting
// it (the tests).
enum class WriteGuard { Off, Note, Refuse };
void setWriteGuard(WriteGuard guard);
WriteGuard writeGuard();

// Whether the statement writes: INSERT, UPDATE, DELETE, REPLACE, or a
// definition (CREATE, DROP, ALTER, TRUNCATE), also behind a WITH.
bool isWriteStatement(const QString &sql);

// Called by the database layer with each statement and where the code that
// runs it stands (the call of Db's function): refuses or notes a write
// statement of the program's code (anything but the project's own tests)
// with no guarded write open, as writeGuard() says. The refusal's DbError
// says kUnguardedWriteMessage, then "：" and the statement's place.
void checkWriteIsGuarded(const QString &sql, const std::source_location &where);
inline const QString kUnguardedWriteMessage = QStringLiteral("写语句不在受保护的写操作中运行");

// Whether a source file is one of the project's own tests: under the tests
// folder of `projectRoot`, the file's name taken as the compiler had it
// (absolute, or relative to `compiledIn`, the build folder). Nothing else
// in its path counts: a checkout that itself stands under some tests folder
// is program code all the same.
bool isProjectTestCode(const QString &file, const QString &projectRoot, const QString &compiledIn);

// What this run saw: the names of the guarded writes the program's code
// opened (a test's own scopes aside), each once, and
// the write statements that ran outside one ("file:line: INSERT INTO t"),
// each once.
QStringList guardedWritesOpened();
QStringList unguardedWrites();
// The same, forgotten after: a test of the guard itself runs writes outside
// one on purpose, which no report of the suite should hold.
QStringList takeUnguardedWrites();
// The guarded writes opened on this thread since the last call, in order,
// while the guard is not off: which write a call ran.
QStringList takeOpenedOnThisThread();

// Writes both lists to `path` (one "opened <name>" or "unguarded <where>"
// per line), for the check that gathers them over the whole suite.
void writeGuardReport(const QString &path);

}  // namespace db
