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
    // of writes names it), or by `name`.
    explicit GuardedWrite(std::source_location where = std::source_location::current());
    explicit GuardedWrite(const QString &name, std::source_location where = std::source_location::current());
    ~GuardedWrite();
    GuardedWrite(const GuardedWrite &) = delete;
    GuardedWrite &operator=(const GuardedWrite &) = delete;

    const QString &name() const { return name_; }

private:
    QString name_;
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

// For a shared helper that writes on behalf of the write that calls it (a
// file into its row, a number): throws DbError, in the program as in the
// tests, when no guarded write is open, so that the helper cannot be called
// around the guards. `what` names the helper in the error.
void requireGuardedWrite(const QString &what);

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
// statement of the program's code (anything not under a tests/ folder) with
// no guarded write open, as writeGuard() says.
void checkWriteIsGuarded(const QString &sql, const std::source_location &where);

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
