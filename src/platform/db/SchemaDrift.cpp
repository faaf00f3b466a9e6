/*
 * Finds the triggers and functions of a PostgreSQL database that differ from what the schema
 * statements declare. schemaDrift takes the statements apart, makes temporary probes from them and
 * compares the server's rendering of each probe with its rendering of the object in the current
 * schema, so that spacing or letter case in the source does not count as a difference. The result
 * is a SchemaDrift, which described turns into text and dropDriftedTriggersAndRemakeFunctions acts
 * on. On another database the drift and the list of rules are empty.
 */
#include "platform/db/SchemaDrift.h"

#include "platform/db/SqlNames.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

namespace db {

namespace {

// The probe names are lower case because names read from the server are lower-cased before they
// are compared with these prefixes. The table name is also the start of the numbered probe tables,
// such as tessaly_probe_1, so one prefix test finds them all.
const QString kProbeTable = QStringLiteral("tessaly_probe");
const QString kProbeTrigger = QStringLiteral("tessaly_probe_");
const QString kProbeFunction = QStringLiteral("tessaly_probe_fn_");

// Declared names lose their quotes and case here, and keptTriggers and keptFunctions lower-case
// the server's, so the two can be compared as plain strings.
QString unquoted(QString name) { return name.remove(QLatin1Char('"')).toLower(); }

// A CREATE TRIGGER statement of the schema, taken apart: what every table's
// trigger of one kind shares (its form, made once on the probe table) and
// what is its own (name, table, arguments).
struct DeclaredTrigger {
    QString name, table;
    QStringList arguments;
    QString function;  // the function it calls, as the statement names it
    // The statement on a probe table, less the probe's name and table:
    // every table's trigger of one kind shares it.
    QString head, events, rest;
    // Serves as the key under which triggers share a probe. Where columns are named the table is
    // part of it, so equal wording on two tables still gives two probes, each made over its own
    // table's columns.
    QString form() const { return head + events + rest + (namesColumns ? table : QString()); }
    // Its condition or events name columns of its table: it is made on a
    // probe table of those columns.
    bool namesColumns = false;
};

// The captures are the CONSTRAINT word, the name, the timing and events, the table, and all that
// follows it. The dot matches line breaks too, as a statement may span several lines. Anything but
// a CREATE TRIGGER gives nullopt.
std::optional<DeclaredTrigger> declaredTrigger(const QString &stmt) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+REPLACE\s+)?(CONSTRAINT\s+)?TRIGGER\s+("?[^\s"]+"?)\s+(.*?)\s+ON\s+("?[^\s"]+"?)\s+(.*?)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression call(QStringLiteral(R"((EXECUTE\s+(?:FUNCTION|PROCEDURE)\s+[^\s(]+)\s*\((.*)\)$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression argument(QStringLiteral(R"('((?:[^']|'')*)')"));
    const auto m = re.match(stmt);
    if (!m.hasMatch())
        return std::nullopt;
    DeclaredTrigger t;
    t.name = unquoted(m.captured(2));
    t.table = unquoted(m.captured(4));
    QString rest = m.captured(5);
    const auto c = call.match(rest);
    if (c.hasMatch()) {
        // Arguments are kept as values, with doubled quotes made single, because the server stores
        // them so. EXECUTE FUNCTION f('a', 'it''s') gives the arguments a and it's, the function
        // f, and a rest ending in EXECUTE FUNCTION f().
        for (auto it = argument.globalMatch(c.captured(2)); it.hasNext();)
            t.arguments << it.next().captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
        rest = rest.left(c.capturedStart(0)) + c.captured(1) + QStringLiteral("()");
        t.function = c.captured(1).section(QRegularExpression(QStringLiteral("\\s+")), -1);
    }
    static const QRegularExpression columns(QStringLiteral(R"(\b(?:NEW|OLD)\s*\.|\bUPDATE\s+OF\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // NEW., OLD. or UPDATE OF in the events or the rest means the server must resolve column names
    // when the trigger is made, which the probe table without columns cannot satisfy.
    t.namesColumns = columns.match(m.captured(3) + QLatin1Char(' ') + rest).hasMatch();
    t.head = m.captured(1).isEmpty() ? QStringLiteral("CREATE TRIGGER ") : QStringLiteral("CREATE CONSTRAINT TRIGGER ");
    t.events = m.captured(3);
    t.rest = rest;
    return t;
}

struct DeclaredFunction {
    QString name;
    QString statement;
    QString probeRest;  // the statement making it after its name: a temporary function is named before it
};

std::optional<DeclaredFunction> declaredFunction(const QString &stmt) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+REPLACE\s+)?FUNCTION\s+("?[^\s("]+"?)\s*\()"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(stmt);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern consumes the opening parenthesis, so it is put back: from CREATE FUNCTION f(a
    // int) RETURNS int the rest is (a int) RETURNS int, ready to follow a probe's name.
    return DeclaredFunction{unquoted(m.captured(1)), stmt, QStringLiteral("(") + stmt.mid(m.capturedEnd(0))};
}

// A trigger as the server keeps it: its definition as the server renders
// it, less its own name, its table and its arguments (which are compared
// by themselves), whether it fires, and what it is given.
struct KeptTrigger {
    QString table, name, definition, enabled, function;
    QStringList arguments;
};

// Cuts the server's rendering at the call's parenthesis, so that triggers differing only in
// arguments have equal definitions. The last EXECUTE FUNCTION is taken, since a condition before
// it may hold any text; without one the definition stays whole.
QString withoutArguments(QString definition) {
    const qsizetype call = definition.lastIndexOf(QLatin1String(" EXECUTE FUNCTION "));
    const qsizetype open = call < 0 ? -1 : definition.indexOf(QLatin1Char('('), call);
    if (open >= 0)
        definition = definition.left(open) + QStringLiteral("()");
    return definition;
}

// The nested replaces turn the table into t and the trigger's name into n, whether the table is
// rendered with its schema's name or with pg_temp, so a probe and a real trigger can read alike.
// The condition in where is appended as it stands and may use the aliases t, c, n and p.
std::vector<KeptTrigger> keptTriggers(const Db &db, const QString &where) {
    std::vector<KeptTrigger> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT c.relname, t.tgname, t.tgenabled::text, "
                            "replace(replace(replace(pg_get_triggerdef(t.oid), format(' ON %I.%I ', n.nspname, c.relname), ' ON t '), "
                            "format(' ON pg_temp.%I ', c.relname), ' ON t '), format('TRIGGER %I ', t.tgname), 'TRIGGER n '), "
                            "t.tgargs, p.proname "
                            "FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_proc p ON p.oid = t.tgfoid "
                            "WHERE NOT t.tgisinternal AND ") +
             where)) {
        KeptTrigger k{r.value(0).toString().toLower(), r.value(1).toString().toLower(),
                      withoutArguments(r.value(3).toString()), r.value(2).toString(), r.value(5).toString().toLower(), {}};
        // The server ends each argument with a zero byte, so a and b arrive as a\0b\0 and split
        // into a, b and an empty piece. Only that last piece is dropped: an argument that is
        // itself empty survives, and a trigger without arguments gives an empty list.
        QList<QByteArray> args = r.value(4).toByteArray().split('\0');
        if (!args.isEmpty() && args.last().isEmpty())
            args.removeLast();
        for (const QByteArray &a : args)
            k.arguments << QString::fromUtf8(a);
        out.push_back(std::move(k));
    }
    return out;
}

struct KeptFunction {
    QString name, arguments, definition;
};

// The header's schema and name become f, as in keptTriggers, so that only arguments, properties
// and body are left to differ. Restricting prokind to f matters because pg_get_functiondef fails
// on an aggregate.
std::vector<KeptFunction> keptFunctions(const Db &db, const QString &where) {
    std::vector<KeptFunction> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT p.proname, pg_get_function_identity_arguments(p.oid), "
                            "replace(replace(pg_get_functiondef(p.oid), format('FUNCTION %I.%I(', n.nspname, p.proname), 'FUNCTION f('), "
                            "format('FUNCTION pg_temp.%I(', p.proname), 'FUNCTION f(') "
                            "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.prokind = 'f' AND ") +
             where))
        out.push_back({r.value(0).toString().toLower(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

const QString kInSchema = QStringLiteral("n.nspname = current_schema()");
const QString kProbes = QStringLiteral("n.oid = pg_my_temp_schema()");

bool isProbeTrigger(const KeptTrigger &k) { return k.table.startsWith(kProbeTable); }

void compareTriggers(const Db &db, const SchemaModel &model, const std::vector<DeclaredTrigger> &declared,
                     SchemaDrift &drift) {
    // The pointers lead into declared, which must not change while this runs. A table and trigger
    // name declared twice keeps the later declaration.
    QHash<QString, const DeclaredTrigger *> byKey;
    for (const DeclaredTrigger &t : declared)
        byKey.insert(t.table + QLatin1Char('.') + t.name, &t);
    // The names later go unquoted into a DROP TRIGGER, so one that is not plain stops the
    // comparison here, before it can reach a statement.
    const auto differs = [&drift](const KeptTrigger &k) {
        if (!isPlainName(k.table) || !isPlainName(k.name))
            throw DbError(-1, QStringLiteral("触发器 %1.%2 的名称不能写入语句").arg(k.table, k.name));
        drift.triggers.push_back({k.table, k.name, false});
    };
    // The database's triggers the schema declares, each with the probe of
    // its form: one for each form (every table's watch shares two), made
    // only where the trigger is there (a missing one is made as every
    // missing object is) and calls a function the database has.
    std::vector<std::pair<KeptTrigger, QString>> compared;
    QHash<QString, QString> probeOfForm;
    QHash<QString, bool> callable;  // by the function's name
    QStringList probeTables{kProbeTable};
    db.execDefinition(QStringLiteral("CREATE TEMPORARY TABLE %1 ()").arg(kProbeTable));
    for (KeptTrigger &k : keptTriggers(db, kInSchema)) {
        const auto found = byKey.constFind(k.table + QLatin1Char('.') + k.name);
        // A trigger the schema does not declare is otherwise left alone. A name that is not plain
        // is passed over here, not refused as in differs.
        if (found == byKey.constEnd()) {
            // The watch's trigger of an earlier shape of a table this build
            // knows; one of a table it does not know is a later build's.
            if (k.function == QStringLiteral("tw_行变动") && model.table(k.table) && isPlainName(k.table) &&
                isPlainName(k.name))
                drift.triggers.push_back({k.table, k.name, true});
            continue;
        }
        const DeclaredTrigger &t = **found;
        // Making a probe whose function does not exist would fail, so such a trigger is reported
        // as differing without one. The answer is remembered by function name to spare a query for
        // each trigger.
        if (!callable.contains(t.function))
            callable.insert(t.function, !t.function.isEmpty() && db.scalar(QStringLiteral("SELECT to_regprocedure(?) IS NOT NULL"),
                                                                           {t.function + QStringLiteral("()")}).toBool());
        if (!callable.value(t.function)) {
            differs(k);
            continue;
        }
        // Probes are numbered by the forms seen so far: the first is tessaly_probe_0, and a second
        // trigger of that form makes nothing new.
        if (!probeOfForm.contains(t.form())) {
            const QString probe = kProbeTrigger + QString::number(probeOfForm.size());
            QString table = kProbeTable;
            if (t.namesColumns) {
                if (!isPlainName(t.table))
                    throw DbError(-1, QStringLiteral("表名 %1 不能写入语句").arg(t.table));
                table = kProbeTable + QStringLiteral("_") + QString::number(probeTables.size());
                // LIKE copies the column names and types, which is what the trigger's condition or
                // UPDATE OF list needs. The table exists, since a trigger on it was just read.
                db.execDefinition(QStringLiteral("CREATE TEMPORARY TABLE %1 (LIKE %2)").arg(table, t.table));
                probeTables << table;
            }
            db.execDefinition(t.head + probe + QLatin1Char(' ') + t.events + QStringLiteral(" ON pg_temp.") + table +
                              QLatin1Char(' ') + t.rest);
            probeOfForm.insert(t.form(), probe);
        }
        compared.emplace_back(std::move(k), probeOfForm.value(t.form()));
    }
    QHash<QString, KeptTrigger> probes;
    // Read once, after the last probe is made, and looked up by probe name below.
    for (KeptTrigger &k : keptTriggers(db, kProbes))
        if (isProbeTrigger(k))
            probes.insert(k.name, std::move(k));
    for (const auto &[k, probe] : compared) {
        const KeptTrigger &fresh = probes.value(probe);
        // A fresh probe has the default firing state, so a trigger someone disabled counts as
        // differing even where its definition is equal. Arguments are compared with the
        // declaration, because the probe was made without them.
        if (k.definition != fresh.definition || k.enabled != fresh.enabled ||
            k.arguments != byKey.value(k.table + QLatin1Char('.') + k.name)->arguments)
            differs(k);
    }
    // Dropping the tables takes their triggers along. Left in place, they would outlive the commit
    // for the rest of the session, and the next comparison would fail to create them.
    for (const QString &table : probeTables)
        db.execDefinition(QStringLiteral("DROP TABLE pg_temp.%1").arg(table));
}

// Each probe is numbered by its declaration's index, which ties it back to the statement, so two
// declarations of one name keep separate probes.
void compareFunctions(const Db &db, const std::vector<DeclaredFunction> &declared, SchemaDrift &drift) {
    const std::vector<KeptFunction> kept = keptFunctions(db, kInSchema);
    const auto named = [&kept](const QString &name) {
        return std::any_of(kept.begin(), kept.end(), [&](const KeptFunction &k) { return k.name == name; });
    };
    // One it lacks by its name is made as every missing object is.
    for (size_t i = 0; i < declared.size(); ++i)
        if (named(declared[i].name))
            db.execDefinition(QStringLiteral("CREATE FUNCTION pg_temp.") + kProbeFunction + QString::number(i) +
                              declared[i].probeRest);
    QHash<QString, KeptFunction> probes;
    for (KeptFunction &f : keptFunctions(db, kProbes))
        if (f.name.startsWith(kProbeFunction))
            probes.insert(f.name, std::move(f));
    for (size_t i = 0; i < declared.size(); ++i) {
        if (!named(declared[i].name))
            continue;
        const KeptFunction fresh = probes.value(kProbeFunction + QString::number(i));
        // Several functions may share a name with different arguments, so one match in both
        // arguments and definition among them is enough.
        const bool same = std::any_of(kept.begin(), kept.end(), [&](const KeptFunction &k) {
            return k.name == declared[i].name && k.arguments == fresh.arguments && k.definition == fresh.definition;
        });
        if (!same) {
            const QString &stmt = declared[i].statement;
            // The statement is rebuilt from the word FUNCTION on, so CREATE FUNCTION f() and
            // CREATE OR REPLACE FUNCTION f() both become the replacing kind, which does not fail
            // on the existing function.
            drift.functionStatements << QStringLiteral("CREATE OR REPLACE ") +
                                            stmt.mid(stmt.indexOf(QLatin1String("FUNCTION"), 0, Qt::CaseInsensitive));
            drift.functionNames << declared[i].name;
        }
    }
    // The identity arguments are needed to name the exact function to drop.
    for (const KeptFunction &p : probes)
        db.execDefinition(QStringLiteral("DROP FUNCTION pg_temp.%1(%2)").arg(p.name, p.arguments));
}

}  // namespace

// Triggers whose names start with tw_ are only counted, and the count leads the list; the others
// follow as table.trigger, then the function names. No drift gives an empty list.
QStringList SchemaDrift::described() const {
    QStringList out;
    int watch = 0;
    for (const Trigger &t : triggers) {
        if (t.name.startsWith(QLatin1String("tw_")))
            ++watch;
        else
            out << t.table + QLatin1Char('.') + t.name;
    }
    if (watch > 0)
        out.prepend(QStringLiteral("%1 个行变动监视的触发器").arg(watch));
    return out + functionNames;
}

// Statements that make neither a trigger nor a function are passed over. Nothing found is repaired
// here, only returned.
SchemaDrift schemaDrift(const Db &db, const SchemaModel &model, const QStringList &statements) {
    SchemaDrift drift;
    if (!db.dialect().isPostgres())
        return drift;
    std::vector<DeclaredTrigger> triggers;
    std::vector<DeclaredFunction> functions;
    for (const QString &stmt : statements) {
        if (auto t = declaredTrigger(stmt))
            triggers.push_back(std::move(*t));
        else if (auto f = declaredFunction(stmt))
            functions.push_back(std::move(*f));
    }
    Transaction tx(db);
    compareTriggers(db, model, triggers, drift);
    compareFunctions(db, functions, drift);
    tx.commit();
    return drift;
}

// Triggers are only dropped and have to be made again afterwards, whereas functions are replaced
// in place, so triggers that call them stay attached. The names go in unquoted, relying on the
// plain-name checks made when the drift was gathered.
void dropDriftedTriggersAndRemakeFunctions(const Db &db, const SchemaDrift &drift) {
    for (const SchemaDrift::Trigger &t : drift.triggers)
        db.execDefinition(QStringLiteral("DROP TRIGGER %1 ON %2").arg(t.name, t.table));
    for (const QString &stmt : drift.functionStatements)
        db.execDefinition(stmt);
}

// Only ordinary and partitioned tables are asked about, because every view has a rule of its own
// that holds its query. Each entry reads table.rule, in sorted order.
QStringList rulesOnTables(const Db &db) {
    QStringList out;
    if (!db.dialect().isPostgres())
        return out;
    for (const QSqlRecord &r : db.rows(QStringLiteral(
             "SELECT c.relname || '.' || r.rulename FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
             "AND c.relkind IN ('r', 'p') ORDER BY 1")))
        out << r.value(0).toString();
    return out;
}

}  // namespace db
