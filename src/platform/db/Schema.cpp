#include "platform/db/Schema.h"

#include "platform/db/DriverHandles.h"
#include "platform/db/GuardedWrite.h"

#include "platform/db/RowWatch.h"
#include "platform/db/SchemaChanges.h"
#include "platform/db/SchemaDrift.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SchemaOwner.h"
#include "platform/db/WorkstationRole.h"
#include "platform/db/TableRebuild.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QStorageInfo>
#include <sqlite3.h>

namespace db {

namespace {

struct SchemaFile {
    QString name;
    QStringList statements;
};

// The table, index, trigger or function a CREATE statement makes, or empty
// for any other statement.
QString createdObject(const QString &stmt) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+REPLACE\s+)?(?:UNIQUE\s+)?(?:TABLE|INDEX|(?:CONSTRAINT\s+)?TRIGGER|FUNCTION)\s+)"
                       R"((?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    return m.hasMatch() ? m.captured(1) : QString();
}

// What the watch of changed rows is made of on PostgreSQL, besides its
// function: the triggers made from the tables of the folder's schema, as one
// more file after the folder's own.
const QString kRowWatchFile = QStringLiteral("行变动监视（由数据库结构的表生成）");

const SchemaModel &modelOfFolder(const QString &folder) {
    if (folder == SchemaFolders().schema)
        return SchemaModel::compiled();
    thread_local QString read;
    thread_local SchemaModel model;
    if (read != folder) {
        model = SchemaModel::fromFolder(folder);
        read = folder;
    }
    return model;
}

std::vector<SchemaFile> readSchemaFiles(const Db &db, const QString &folder) {
    std::vector<SchemaFile> out;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        if (!isForThisDatabase(db, name))
            continue;
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(-1, QStringLiteral("无法读取 %1").arg(name));
        out.push_back({name, splitStatements(db.dialect().applyTokens(QString::fromUtf8(f.readAll())))});
    }
    // Where the folder's schema has the watch's function (an earlier
    // build's has none).
    const bool watches = std::any_of(out.begin(), out.end(), [](const SchemaFile &f) {
        return std::any_of(f.statements.begin(), f.statements.end(), [](const QString &stmt) {
            return createdObject(stmt).compare(QStringLiteral("tw_行变动"), Qt::CaseInsensitive) == 0;
        });
    });
    if (db.dialect().isPostgres() && watches)
        out.push_back({kRowWatchFile, rowWatchTriggers(modelOfFolder(folder))});
    return out;
}

// The watch's triggers of an earlier shape of the tables go once the
// upgrade made those of this one.
void dropStaleRowWatch(const Db &db, const std::vector<SchemaFile> &files, const QString &folder) {
    for (const SchemaFile &f : files)
        if (f.name == kRowWatchFile)
            dropStaleRowWatch(db, modelOfFolder(folder), f.statements);
}

// The table a CREATE TABLE statement makes, or empty for any other statement.
QString createdTable(const QString &stmt) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"?([^\s("]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The table, index, trigger, function or view a DROP statement retires, or
// empty for any other statement.
struct Retired {
    QString kind, name;
};
Retired droppedObject(const QString &stmt) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*DROP\s+(TABLE|INDEX|TRIGGER|FUNCTION|VIEW)\s+(?:IF\s+EXISTS\s+)?"?([^\s("]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    return m.hasMatch() ? Retired{m.captured(1).toUpper(), m.captured(2)} : Retired{};
}

// A retired trigger or function may have written what its file fills (an
// earlier build's trigger of the kept totals, made again beside this build's
// by that build's workstation, counting every line a second time).
bool mayHaveWritten(const Retired &r) {
    return r.kind == QLatin1String("TRIGGER") || r.kind == QLatin1String("FUNCTION");
}

// Both databases compare unquoted names without regard to case (PostgreSQL
// stores them folded to lower case).
QSet<QString> existingObjects(const Db &db) {
    const QString sql =
        db.dialect().isPostgres()
            ? QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'i', 'p') "
                             "UNION SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND NOT t.tgisinternal "
                             "UNION SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                             "WHERE n.nspname = current_schema()")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index', 'trigger')");
    QSet<QString> out;
    for (const QSqlRecord &row : db.rows(sql))
        out.insert(row.value(0).toString().toLower());
    return out;
}

// What an upgrade runs of one file, in the file's order: the drops of the
// retired objects the database still holds, the definitions of the objects
// it lacks and, when there is any of those or a retired trigger or function
// was still there, the file's other statements (the fill of a table made or
// rebuilt with them, or written by what was retired).
struct Upgrade {
    QString file;
    QStringList created;
    QStringList statements;
};

Upgrade upgradeOf(const SchemaFile &f, const QSet<QString> &present) {
    Upgrade u{f.name, {}, {}};
    QStringList drops;
    bool refill = false;
    for (const QString &stmt : f.statements) {
        if (const Retired gone = droppedObject(stmt); !gone.name.isEmpty()) {
            if (present.contains(gone.name.toLower())) {
                u.statements << stmt;
                drops << stmt;
                refill = refill || mayHaveWritten(gone);
            }
        } else if (const QString object = createdObject(stmt); object.isEmpty()) {
            u.statements << stmt;
        } else if (!present.contains(object.toLower())) {
            u.created << object;
            u.statements << stmt;
        }
    }
    if (u.created.isEmpty() && !refill)
        u.statements = drops;
    return u;
}

std::vector<Upgrade> upgradesNeeded(const QSet<QString> &present, const std::vector<SchemaFile> &files) {
    std::vector<Upgrade> out;
    for (const SchemaFile &f : files) {
        Upgrade u = upgradeOf(f, present);
        if (!u.statements.isEmpty())
            out.push_back(std::move(u));
    }
    return out;
}

const QString kMarkKey = QStringLiteral("数据库");
const QString kMarkValue = QStringLiteral("Tessaly");

bool carriesMark(const Db &db) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置 WHERE 设置项 = ? AND 设置值 = ?"),
                     {kMarkKey, kMarkValue}).toInt() > 0;
}

enum class Provenance { Marked, MadeBeforeTheMark, Foreign };

// What every build before the mark made, with the columns each gave it: the
// log-in's tables, which the programs sharing an installation's database
// keep too (so that they alone tell nothing: another program's database may
// hold exactly these), and this system's own tables of forms, finance
// subjects, fund categories, budget systems and plans, which no other
// program's database holds.
const std::pair<const char *, std::vector<const char *>> kEarlierBuildShape[] = {
    {"员工档案", {"工号", "姓名", "帐号密码", "离职日期"}},
    {"岗位员工new", {"员工代号", "岗位代号", "离岗日期"}},
    {"岗位信息new", {"岗位代号", "岗位名称", "职能部门代号", "终止日期"}},
    {"职能部门new", {"职能部门编号", "职能部门名称", "终止日期"}},
    {"报销单表", {"报销单ID", "报销单编号", "报销单类别", "经费类别", "报销人", "报销日期", "金额", "报批日期", "审批通过"}},
    {"报销单明细", {"报销单ID", "科目代号", "金额"}},
    {"财务科目", {"科目代号", "科目名称", "上级科目代号"}},
    {"经费类别设置", {"经费类别编号", "经费类别名称"}},
    {"预算体系索引", {"ID", "体系编号", "体系名称", "预算类型", "预算控制"}},
    {"预算体系明细表", {"体系ID", "明细科目代号", "数据来源"}},
    {"预算计划", {"计划编号", "预算体系编号", "审核状态", "审批环节序号"}},
    {"预算详细", {"计划编号", "科目代码", "年度预算总额"}},
};

Provenance provenanceOf(const Db &db, const QSet<QString> &present, const SchemaShape &columns) {
    if (present.contains(QStringLiteral("系统设置")) && carriesMark(db))
        return Provenance::Marked;
    for (const auto &[table, needed] : kEarlierBuildShape)
        for (const char *column : needed)
            if (columns.columnType(QString::fromUtf8(table), QString::fromUtf8(column)).isEmpty())
                return Provenance::Foreign;
    return Provenance::MadeBeforeTheMark;
}

// The numbers the database records, or none where it has no record.
std::map<int, QString> recordedIn(const Db &db, const QSet<QString> &present) {
    return present.contains(QStringLiteral("结构变更")) ? recordedSchemaChanges(db) : std::map<int, QString>{};
}

// A recorded change this build does not have, or has under another name.
void refuseALaterBuildsDatabase(const std::map<int, QString> &recorded, const std::vector<SchemaChange> &changes) {
    for (const auto &[number, name] : recorded) {
        const auto known = std::find_if(changes.begin(), changes.end(), [&](const SchemaChange &c) { return c.number == number; });
        if (known == changes.end() || known->name != name)
            throw NewerDatabaseError();
    }
}

// A column the schema files declare that the database lacks, with its
// definition as declared.
struct MissingColumn {
    QString table, column, definition;
};

std::vector<MissingColumn> missingDeclaredColumns(const std::vector<SchemaFile> &files, const SchemaShape &shape) {
    std::vector<MissingColumn> missing;
    for (const SchemaFile &f : files)
        for (const QString &stmt : f.statements) {
            const QString table = createdTable(stmt);
            if (table.isEmpty() || !shape.hasTable(table))
                continue;
            const QStringList columns = declaredColumns(stmt);
            const QStringList items = tableItems(stmt);
            for (const QString &column : columns)
                if (shape.columnType(table, column).isEmpty()) {
                    const auto item = std::find_if(items.begin(), items.end(), [&](const QString &i) {
                        return i.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"')) == column;
                    });
                    missing.push_back({table, column, item == items.end() ? column : *item});
                }
        }
    return missing;
}

// The statement that gives a table a column it lacks: the declared type,
// default and NOT NULL, without what a column added to rows that exist
// cannot have (a key, a uniqueness, NOT NULL without a default).
QString addColumnStatement(const MissingColumn &m) {
    static const QRegularExpression constraint(
        QStringLiteral(R"(\s+(CONSTRAINT|PRIMARY|NOT|NULL|UNIQUE|CHECK|DEFAULT|COLLATE|REFERENCES|GENERATED)\b.*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression defaultClause(QStringLiteral(R"(\s+DEFAULT\s+(\([^()]*\)|'([^']|'')*'|[^\s,]+))"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression notNull(QStringLiteral(R"(\s+NOT\s+NULL\b)"), QRegularExpression::CaseInsensitiveOption);
    QString column = m.definition.simplified();
    const QString withDefault = defaultClause.match(column).captured(0);
    const bool required = !withDefault.isEmpty() && notNull.match(column).hasMatch();
    column.remove(constraint);
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3%4;")
        .arg(m.table, column, required ? QStringLiteral(" NOT NULL") : QString(), withDefault);
}

// A column a schema file declares that the upgraded database still lacks:
// one no numbered change adds, dropped by hand, or missing from a database
// made by a build from before the changes began. The administrator is told
// how to give the columns back.
void requireDeclaredColumns(const std::vector<SchemaFile> &files, const SchemaShape &shape) {
    const std::vector<MissingColumn> missing = missingDeclaredColumns(files, shape);
    if (missing.empty())
        return;
    QStringList names, statements;
    for (const MissingColumn &m : missing) {
        names << m.table + QLatin1Char('.') + m.column;
        statements << addColumnStatement(m);
    }
    throw DbError(-1, QStringLiteral("数据库缺少本版本的列 %1，没有哪项结构变更能补上它们（它们被手工删去了，或该数据库由"
                                     "最早的版本建立）。有删去之前的备份就恢复它；否则以数据库的所有者执行下列语句补上这些列"
                                     "（列中原有的值已无法找回），再运行 tessaly-admin upgrade：%2")
                          .arg(names.join(QStringLiteral("、")), statements.join(QLatin1Char(' '))));
}

// Every name the schema files declare or retire, by its lower-case form, as
// they spell it: tables, "table.column", indexes, triggers and functions.
// PostgreSQL's catalog holds unquoted names folded to lower case.
std::map<QString, QString> declaredNames(const std::vector<SchemaFile> &files) {
    std::map<QString, QString> out;
    const auto add = [&](const QString &name) { out.emplace(name.toLower(), name); };
    for (const SchemaFile &f : files)
        for (const QString &stmt : f.statements) {
            if (const QString table = createdTable(stmt); !table.isEmpty())
                for (const QString &column : declaredColumns(stmt))
                    add(table + QLatin1Char('.') + column);
            add(createdObject(stmt));
            add(droppedObject(stmt).name);
        }
    out.erase(QString());
    return out;
}

QSet<QString> declaredObjects(const std::vector<SchemaFile> &files) {
    QSet<QString> out;
    for (const SchemaFile &f : files)
        for (const QString &stmt : f.statements)
            if (const QString object = createdObject(stmt); !object.isEmpty())
                out.insert(object.toLower());
    return out;
}

}  // namespace

// The schema's apply and upgrade change the structure while no window
// works on the database: they alone here open a maintenance scope.
class SchemaMaintenanceOpener {
public:
    static MaintenanceScope open(Maintenance m, std::source_location where = std::source_location::current()) {
        return MaintenanceScope(m, where);
    }
};

namespace {

// What of the database's triggers and functions is not what a new database
// has (SchemaDrift.h). The probes it makes live in this session only.
SchemaDrift driftOf(const Db &db, const std::vector<SchemaFile> &files, const QString &folder) {
    QStringList statements;
    for (const SchemaFile &f : files)
        statements << f.statements;
    const MaintenanceScope probing = SchemaMaintenanceOpener::open(Maintenance::UpgradeSchema);
    return schemaDrift(db, modelOfFolder(folder), statements);
}

// A rule on a table writes rows at the top of a statement, where the watch
// is not asked to tell them: the system does not know such a database.
void refuseRules(const Db &db) {
    const QStringList rules = rulesOnTables(db);
    if (!rules.isEmpty())
        throw UnknownRulesError(rules);
}

// The report's names as the schema declares them.
void spellAsDeclared(std::vector<ShapeChange> &objects, const std::map<QString, QString> &names) {
    const auto spelled = [&](const QString &name) {
        const auto it = names.find(name.toLower());
        return it == names.end() ? name : it->second;
    };
    for (ShapeChange &c : objects) {
        const QString table = spelled(c.table);
        if (c.kind == SchemaObject::Column || c.kind == SchemaObject::Constraint) {
            // "table.column", "table.constraint": the table as declared at least
            c.name = spelled(c.name);
            if (c.name.startsWith(c.table + QLatin1Char('.'), Qt::CaseInsensitive))
                c.name = table + c.name.mid(c.table.size());
        } else {
            c.name = spelled(c.name);
        }
        c.table = table;
    }
}

// Whether the database lacks anything of this build, read without writing.
// A foreign database and one a later build upgraded are refused here.
bool needsUpgrade(const Db &db, const std::vector<SchemaFile> &files, const std::vector<SchemaChange> &changes,
                  const QString &folder) {
    const QSet<QString> present = existingObjects(db);
    const SchemaShape columns = SchemaShape::readOutline(db);
    const Provenance provenance = provenanceOf(db, present, columns);
    if (provenance == Provenance::Foreign)
        throw ForeignDatabaseError();
    const std::map<int, QString> recorded = recordedIn(db, present);
    refuseALaterBuildsDatabase(recorded, changes);
    refuseRules(db);
    if (provenance == Provenance::MadeBeforeTheMark || !upgradesNeeded(present, files).empty() ||
        !missingDeclaredColumns(files, columns).empty() || !strayObjects(db, declaredObjects(files)).empty() ||
        !driftOf(db, files, folder).isEmpty())
        return true;
    return std::any_of(changes.begin(), changes.end(), [&](const SchemaChange &c) {
        return !recorded.count(c.number) || holdingOf(c, columns, changes).lacksSome();
    });
}

// A refusal of the database as a whole (another program's, one a later build
// upgraded), which goes to the caller as it is.
bool refusesTheDatabase(const DbError &e) {
    return dynamic_cast<const ForeignDatabaseError *>(&e) || dynamic_cast<const NewerDatabaseError *>(&e);
}

// needsUpgrade as the connected role: one that may not act as the owner is
// told which role to run the upgrade as, where there is anything to do or
// where it may not even read what tells (the mark, the record), rather than
// with the server's "permission denied".
bool needsUpgradeAs(const Db &db, const std::vector<SchemaFile> &files, const std::vector<SchemaChange> &changes,
                    const QString &folder) {
    bool needed = false;
    try {
        needed = needsUpgrade(db, files, changes, folder);
    } catch (const DbError &e) {
        if (refusesTheDatabase(e))
            throw;
        if (const auto notOwner = notActingAsOwner(db))
            throw UpgradeNotAllowedError(*notOwner, true);
        if (!db.dialect().isPostgres())
            if (const auto readOnly = fileNotWritable(db.database().databaseName(), e, true))
                throw *readOnly;
        throw;
    }
    if (needed)
        if (const auto notOwner = notActingAsOwner(db))
            throw UpgradeNotAllowedError(*notOwner, false);
    return needed;
}

// While it lives, a write transaction on SQLite waits for another
// workstation's write lock as long as an upgrade may take, not only as long
// as a save does.
class UpgradeWait {
public:
    UpgradeWait() : before_(saveWait()) { setSaveWait(std::chrono::minutes(10)); }
    ~UpgradeWait() { setSaveWait(before_); }
    UpgradeWait(const UpgradeWait &) = delete;
    UpgradeWait &operator=(const UpgradeWait &) = delete;

private:
    std::chrono::milliseconds before_;
};

}  // namespace

ForeignDatabaseError::ForeignDatabaseError(const QString &why) : DbError(-1, why) {}

ForeignDatabaseError::ForeignDatabaseError()
    : DbError(-1, QStringLiteral("该数据库不是本系统建立的，系统不会改动它。请在设置中指定本系统的数据库"
                                 "（由 tessaly-admin init 建立）。")) {}

UnknownRulesError::UnknownRulesError(const QStringList &rules)
    : ForeignDatabaseError(QStringLiteral("数据库的表上有规则（%1）：规则改动的行不经本系统的检查，系统不认识这样的数据库，"
                                          "不会改动它。请由数据库的所有者删去这些规则（DROP RULE 规则名 ON 表名）后再登录或升级。")
                               .arg(rules.join(QStringLiteral("、")))) {}

NewerDatabaseError::NewerDatabaseError() : DbError(-1, QStringLiteral("此数据库已由较新版本升级，请先升级本工作站")) {}

namespace {

// Whether the object is one of the watch's triggers (RowWatch.h), which
// each table of records has and which are told as one line.
bool isRowWatch(const ShapeChange &c) {
    return c.kind == SchemaObject::Trigger && c.name.startsWith(QLatin1String("tw_"), Qt::CaseInsensitive);
}

}  // namespace

std::vector<ShapeChange> UpgradeReport::listed() const {
    QSet<QString> wholeTables;
    for (const ShapeChange &c : objects)
        if (c.kind == SchemaObject::Table)
            wholeTables.insert(c.name.toLower());
    std::vector<ShapeChange> out;
    for (const ShapeChange &c : objects) {
        const bool partOfTable = c.kind == SchemaObject::Column || c.kind == SchemaObject::Constraint;
        if ((!partOfTable || !wholeTables.contains(c.table.toLower())) && !isRowWatch(c))
            out.push_back(c);
    }
    return out;
}

QString UpgradeReport::rowWatchLine() const {
    QSet<QString> wholeTables, watched, unwatched;
    for (const ShapeChange &c : objects)
        if (c.kind == SchemaObject::Table)
            wholeTables.insert(c.name.toLower());
    // The watch of a table made or dropped whole goes with it.
    for (const ShapeChange &c : objects)
        if (isRowWatch(c) && !wholeTables.contains(c.table.toLower()))
            (c.what == ShapeChange::What::Removed ? unwatched : watched).insert(c.table.toLower());
    if (watched.isEmpty() && unwatched.isEmpty())
        return {};
    if (unwatched.isEmpty())
        return QStringLiteral("为 %1 个表建立了行变动监视的触发器").arg(watched.size());
    return QStringLiteral("为 %1 个表重建了行变动监视的触发器").arg((watched + unwatched).size());
}

QStringList UpgradeReport::names(ShapeChange::What what) const {
    QStringList out;
    for (const ShapeChange &c : listed())
        if (c.what == what)
            out << c.name;
    return out;
}

QStringList UpgradeReport::describe() const {
    QStringList out;
    if (!changes.isEmpty())
        out << QStringLiteral("应用了 %1 项结构变更：%2").arg(changes.size()).arg(changes.join(QStringLiteral("、")));
    if (!recorded.isEmpty())
        out << QStringLiteral("记录了 %1 项在此数据库上无须执行语句的结构变更：%2")
                   .arg(recorded.size())
                   .arg(recorded.join(QStringLiteral("、")));
    // The record is what an earlier build reads to refuse the database.
    if (!changes.isEmpty() || !recorded.isEmpty())
        out << QStringLiteral("较早版本的工作站从此不能再使用此数据库：请把每个工作站都升级到本版本");
    if (!remade.isEmpty())
        out << QStringLiteral("重新建立了与新数据库不同的触发器和函数（停用的、条件或函数被改过的，或旧的监视触发器）：%1")
                   .arg(remade.join(QStringLiteral("、")));
    if (!restored.isEmpty())
        out << QStringLiteral("重新应用了 %1 项已记录但缺少其列或索引的结构变更：%2")
                   .arg(restored.size())
                   .arg(restored.join(QStringLiteral("、")));
    if (!givenToOwner.isEmpty())
        out << QStringLiteral("把 %1 个对象交还给数据库的所有者 %2：%3")
                   .arg(givenToOwner.size())
                   .arg(owner, givenToOwner.join(QStringLiteral("、")));
    if (const QString watch = rowWatchLine(); !watch.isEmpty())
        out << watch;
    const std::vector<ShapeChange> shown = listed();
    using What = ShapeChange::What;
    for (const What what : {What::Added, What::Changed, What::Removed})
        for (const SchemaObject kind : {SchemaObject::Table, SchemaObject::Column, SchemaObject::Index,
                                        SchemaObject::Constraint, SchemaObject::Trigger, SchemaObject::Function}) {
            QStringList names;
            for (const ShapeChange &c : shown)
                if (c.what == what && c.kind == kind)
                    names << (what == What::Changed && kind == SchemaObject::Column ? QStringLiteral("%1（%2 → %3）").arg(c.name, c.before, c.after)
                                                    : c.name);
            if (names.isEmpty())
                continue;
            const QString verb = what == What::Changed   ? QStringLiteral("改变了")
                                 : what == What::Removed ? QStringLiteral("删除了")
                                 : kind == SchemaObject::Column ? QStringLiteral("新增了")
                                                                : QStringLiteral("新建了");
            out << QStringLiteral("%1 %2 个%3：%4").arg(verb).arg(names.size()).arg(kindName(kind), names.join(QStringLiteral("、")));
        }
    if (!workstationRole.isEmpty() && !workstationRoleRefused)
        out << QStringLiteral("重新给工作站的角色 %1 授权").arg(workstationRole);
    return out;
}

std::optional<UpgradeNotAllowedError> fileNotWritable(const QString &file, const DbError &e, bool couldNotTell) {
    if (e.number() <= 0 || (e.number() & 0xff) != SQLITE_READONLY)
        return std::nullopt;
    return UpgradeNotAllowedError(
        DbError(e.number(),
                QStringLiteral("本用户不能写入数据库文件 %1 或它所在的文件夹（%2）。SQLite 连读这样的文件也要在它旁边写入 -wal、"
                               "-shm 文件：请以数据库文件的所有者运行 tessaly-admin upgrade，或让本用户能写入该文件和它所在的文件夹")
                    .arg(QDir::toNativeSeparators(file), e.description())),
        couldNotTell);
}

bool openedForReadingOnly(const Db &db) {
    sqlite3 *h = sqliteHandle(db.database());
    return h && sqlite3_db_readonly(h, "main") == 1;
}

std::optional<DbError> diskFull(const QString &file, const DbError &e) {
    const int code = e.number() > 0 ? e.number() : 0;
    // A commit's failure comes through the driver without SQLite's number,
    // in SQLite's own words; the -shm file that every connection to a file
    // in write-ahead logging needs cannot grow but on a full disk.
    const bool full = (code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_SHMSIZE ||
                      e.description().contains(QLatin1String("database or disk is full"));
    const bool ioError = (code & 0xff) == SQLITE_IOERR || e.description().contains(QLatin1String("disk I/O error"));
    constexpr qint64 kNearlyFull = 1024 * 1024;
    if (!full && !(ioError && QStorageInfo(QFileInfo(file).absolutePath()).bytesAvailable() < kNearlyFull))
        return std::nullopt;
    return DbError(e.number(),
                   e.description() +
                       QStringLiteral("（磁盘空间不足：请先为数据库文件所在的磁盘腾出空间，再运行 tessaly-admin upgrade）"),
                   e.code());
}

bool isSystemDatabase(const Db &db) {
    return provenanceOf(db, existingObjects(db), SchemaShape::readOutline(db)) != Provenance::Foreign;
}

namespace {

// Nothing when another workstation upgraded the database meanwhile.
std::optional<UpgradeReport> upgradeInOneTransaction(const Db &db, const std::vector<SchemaFile> &files,
                                                     const std::vector<SchemaChange> &changes, const QString &folder) {
    Transaction tx(db);
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(4120713)"));
    // Read again under the lock: another workstation may have upgraded meanwhile.
    if (!needsUpgrade(db, files, changes, folder))
        return std::nullopt;
    UpgradeReport report;
    // Given back as the role that runs the upgrade, which may; what follows
    // is made as the owner.
    const std::vector<StrayObject> stray = strayObjects(db, declaredObjects(files));
    giveToOwner(db, stray);
    for (const StrayObject &o : stray)
        report.givenToOwner << o.name;
    actAsSchemaOwner(db);
    if (!stray.empty())
        report.owner = schemaOwner(db);

    const SchemaShape before = SchemaShape::read(db);
    const std::map<int, QString> recorded = recordedIn(db, existingObjects(db));
    std::vector<const SchemaChange *> toRecord;  // run now, or found made by the build that made the database
    DuplicateKeyRefusals duplicates;
    try {
        for (const SchemaChange &c : changes) {
            if (recorded.count(c.number)) {
                if (holdingOf(c, SchemaShape::readOutline(db), changes).lacksSome() && applySchemaChange(db, c, changes))
                    report.restored << c.name;
                continue;
            }
            (applySchemaChange(db, c, changes) ? report.changes : report.recorded) << c.name;
            toRecord.push_back(&c);
        }
        // What differs from a new database is dropped or made again in
        // place; a trigger dropped is then made as every missing one is.
        const SchemaDrift drift = driftOf(db, files, folder);
        dropDriftedTriggersAndRemakeFunctions(db, drift);
        report.remade = drift.described();
        for (const Upgrade &u : upgradesNeeded(existingObjects(db), files))
            for (const QString &stmt : u.statements)
                runSchemaStatement(db, u.file, stmt);
        dropStaleRowWatch(db, files, folder);
    } catch (const DbError &) {
        duplicates.throwIfAny();  // the cause, where an index left unmade failed a statement after it
        throw;
    }
    duplicates.throwIfAny();
    for (const SchemaChange *c : toRecord)  // the record's table may be new, made just above
        recordSchemaChange(db, *c);
    if (!carriesMark(db))  // the upgrade makes 系统设置 with its mark where it lacked the table
        db.exec(QStringLiteral("INSERT INTO 系统设置 (设置项, 设置值) VALUES (?, ?)"), {kMarkKey, kMarkValue});
    const SchemaShape after = SchemaShape::read(db);
    requireDeclaredColumns(files, after);
    if (const auto regrant = grantRecordedWorkstationRoleAgain(db)) {
        report.workstationRole = regrant->role;
        report.workstationRoleRefused = regrant->refusal;
    }
    tx.commit();
    report.objects = changesBetween(before, after);
    spellAsDeclared(report.objects, declaredNames(files));
    return report;
}

// A SQLite transaction that fails for want of disk space (or another fault
// of the disk) may already have written pages of the file, those its cache
// had no room for: SQLite then ends it itself and keeps those pages as they
// were in the rollback journal beside the file, which it plays back at the
// next read of a connection that may write; until then a reader that may
// not write cannot open the file at all. That read is made here at once, so
// that the file is as it was when the failure is told. Where the journal is
// still there, or the disk was full, the error says what to do.
DbError afterAFailedSqliteUpgrade(const Db &db, const DbError &e) {
    try {
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (const DbError &) {
    }
    if (const auto readOnly = fileNotWritable(db.database().databaseName(), e, false))
        throw *readOnly;
    const std::optional<DbError> full = diskFull(db.database().databaseName(), e);
    QString description = full ? full->description() : e.description();
    const QString journal = db.database().databaseName() + QStringLiteral("-journal");
    if (QFileInfo(journal).size() > 0)
        description += QStringLiteral("。数据库文件旁的 %1 保存着文件升级前的内容：切勿删除或移走它；以能写入数据库文件的用户"
                                      "运行一次 tessaly-admin upgrade（或用 sqlite3 打开该文件读一次），文件即恢复原样")
                           .arg(journal);
    return DbError(e.number(), description, e.code());
}

}  // namespace

UpgradeReport upgradeSystemDatabase(const Db &db, const SchemaFolders &folders) {
    // Maintenance, not a workstation's write: it changes the schema while
    // no window works on the database.
    const MaintenanceScope maintenance = SchemaMaintenanceOpener::open(Maintenance::UpgradeSchema);
    const std::vector<SchemaFile> files = readSchemaFiles(db, folders.schema);
    const std::vector<SchemaChange> changes = readSchemaChanges(db, folders.changes);
    if (!needsUpgradeAs(db, files, changes, folders.schema))
        return {};
    UpgradeWait wait;
    std::optional<UpgradeReport> report;
    try {
        report = upgradeInOneTransaction(db, files, changes, folders.schema);
    } catch (const DbError &e) {
        if (refusesTheDatabase(e) || db.dialect().isPostgres())
            throw;
        throw afterAFailedSqliteUpgrade(db, e);
    }
    if (!report)
        return {};
    // The journal mode is written into the file: set once its upgrade went
    // through, so that a file refused, or whose upgrade failed, keeps every
    // byte. (A file current already has it: every build set it.) The upgrade
    // is done whether or not the mode can be changed now: another
    // workstation's long read holds it off, and the file works in either.
    if (db.transactionDepth() == 0) {
        try {
            useWriteAheadLog(db);
        } catch (const DbError &) {
        }
    }
    return *report;
}

bool isUpgradeNeeded(const Db &db, const SchemaFolders &folders) {
    return needsUpgradeAs(db, readSchemaFiles(db, folders.schema), readSchemaChanges(db, folders.changes), folders.schema);
}

namespace {

// The line without a comment at its end ("-- kind: …" beside a column,
// which the schema model reads): the database never keeps it, so that a
// table's stored definition holds only what defines it.
QString withoutTrailingComment(const QString &line) {
    QChar quote;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('-') && line[i + 1] == QLatin1Char('-')) {
            return line.left(i);
        }
    }
    return line;
}

}  // namespace

QStringList splitStatements(const QString &ddl) {
    QStringList out;
    QString current;
    bool inDollarBody = false;   // a PostgreSQL function body between $$ marks
    bool inTriggerBody = false;  // a SQLite trigger body, BEGIN to END;
    for (const QString &given : ddl.split(QLatin1Char('\n'))) {
        // A body keeps its text as written: the database compares it whole.
        const bool inBody = inDollarBody || inTriggerBody || given.contains(QLatin1String("$$"));
        const QString line = inBody ? given : withoutTrailingComment(given);
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty()))
            continue;
        current += line + QLatin1Char('\n');
        if (line.count(QLatin1String("$$")) % 2 == 1)
            inDollarBody = !inDollarBody;
        if (!inDollarBody && current.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive) &&
            t.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
            inTriggerBody = true;
        if (inTriggerBody && t.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0)
            inTriggerBody = false;
        if (!inDollarBody && !inTriggerBody && t.endsWith(QLatin1Char(';'))) {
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

QStringList applySchema(const Db &db, const SchemaFolders &folders) {
    const MaintenanceScope maintenance = SchemaMaintenanceOpener::open(Maintenance::ApplySchema);
    const std::vector<SchemaFile> files = readSchemaFiles(db, folders.schema);
    const std::vector<SchemaChange> changes = readSchemaChanges(db, folders.changes);
    QStringList names;
    Transaction tx(db);
    for (const SchemaFile &f : files) {
        for (const QString &stmt : f.statements)
            runSchemaStatement(db, f.name, stmt);
        names << f.name;
    }
    for (const SchemaChange &c : changes)
        recordSchemaChange(db, c);
    tx.commit();
    if (db.transactionDepth() == 0)
        useWriteAheadLog(db);  // the file is this system's now
    return names;
}

}  // namespace db
