// The table of writes is whole: every probe of the checklist is run or said
// not to apply for every entry, and every write function the sources
// declare is in the table, so a write added tomorrow fails here until its
// probes are written.
#include "WriteTable.h"

#include "platform/db/HeldRows.h"
#include "platform/db/SchemaModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace writes {
namespace {

QString sourceRoot() { return QDir(QStringLiteral(TESSALY_TEST_DATA "/../../../src")).absolutePath(); }

// The areas whose data functions the windows call.
const QStringList kAreas{QStringLiteral("core"),  QStringLiteral("masterdata"),    QStringLiteral("ledger"),
                         QStringLiteral("plan"),  QStringLiteral("funds"),         QStringLiteral("reimbursement"),
                         QStringLiteral("contracts"), QStringLiteral("budget")};

// Names that a write begins with. A declared function so named, or one that
// returns a WriteResult, is a write unless kNotWrites says otherwise.
const QRegularExpression kWriteVerb(QStringLiteral(
    "^(?i:insert|update|delete|save|create|submit|pay|book|add|remove|set|write|store|void|sign|terminate|renew|move|"
    "swap|decide|approve|reject|agree|disagree|issue|preIssue|confirm|return|reverse|lock|unlock|start|end|copy|"
    "generate|import|upload|append|clear|modify|change|assign|allocate|put|answer|cancel|withdraw|hand|transfer|"
    "LoadFileToField|mark|number|stop|renumber|edit|apply|execute|register|take|stamp|open|hold|TJ|SP)(?-i:[A-Z0-9_]|$)"));


// A maintenance scope is named in NotWrites.inc by the name its guarded
// write opens under, which no header of the areas declares: its reason
// begins so.
bool isMaintenanceScope(const QString &why) { return why.startsWith(QStringLiteral("maintenance scope")); }

QString withoutComments(QString text) {
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression str(QStringLiteral("\"(\\\\.|[^\"\\\\])*\""));
    static const QRegularExpression directive(QStringLiteral("^\\s*#[^\\n]*"), QRegularExpression::MultilineOption);
    text.replace(block, QString());
    text.replace(line, QString());
    text.replace(directive, QString());
    text.replace(str, QStringLiteral("\"\""));
    return text;
}

struct Declared {
    QString name;  // qualified
    QString header;
    bool returnsWriteResult = false;
    QString parameters;  // the text after the name's "(", blanks made single
};

// The functions declared at namespace or class scope of one header.
std::vector<Declared> declaredIn(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = withoutComments(QString::fromUtf8(f.readAll()));
    static const QRegularExpression scopeHead(
        QStringLiteral("^\\s*(?:template\\s*<[^>]*>\\s*)?(namespace|class|struct)\\s+([\\w:]*)[^;{]*$"));
    static const QRegularExpression decl(QStringLiteral(
        "^\\s*(?:template\\s*<[^>]*>\\s*)?(?:(?:static|inline|virtual|constexpr|explicit|friend)\\s+)*"
        "([\\w:<>,\\*&\\s]+?)[\\s\\*&]+(\\w+)\\s*\\("));
    std::vector<Declared> out;
    struct Scope { QString name; bool block; bool isClass; bool hidden = false; };
    std::vector<Scope> scopes;
    QString statement;
    auto qualified = [&](const QString &name) {
        QStringList parts;
        for (const Scope &s : scopes)
            if (!s.name.isEmpty())
                parts << s.name;
        parts << name;
        return parts.join(QStringLiteral("::"));
    };
    auto inBlock = [&] {
        for (const Scope &s : scopes)
            if (s.block)
                return true;
        return false;
    };
    // Member functions count only in data access classes (cmdl…); those of
    // value classes and models keep their values, not the database.
    auto inValueClass = [&] {
        for (const Scope &s : scopes)
            if (s.isClass && (!s.name.startsWith(QStringLiteral("cmdl")) || s.hidden))
                return true;
        return false;
    };
    auto consider = [&](const QString &stmt) {
        if (inBlock() || inValueClass())
            return;
        const auto m = decl.match(stmt);
        if (!m.hasMatch())
            return;
        const QString type = m.captured(1).trimmed(), name = m.captured(2);
        static const QSet<QString> notTypes{QStringLiteral("return"), QStringLiteral("using"), QStringLiteral("typedef"),
                                            QStringLiteral("operator"), QStringLiteral("Q_DECLARE_METATYPE")};
        if (notTypes.contains(type) || type.startsWith(QStringLiteral("using")) || name == QStringLiteral("operator") ||
            type.isEmpty() || (!scopes.empty() && scopes.back().name == name))
            return;
        out.push_back({qualified(name), QDir(sourceRoot()).relativeFilePath(path), type.contains(QStringLiteral("WriteResult")),
                       stmt.mid(m.capturedEnd()).simplified()});
    };
    for (const QChar ch : text) {
        if (ch == QLatin1Char('{')) {
            const auto m = scopeHead.match(statement);
            if (m.hasMatch()) {
                scopes.push_back({m.captured(2), false, m.captured(1) != QStringLiteral("namespace"),
                                  m.captured(1) == QStringLiteral("class")});
            } else {
                consider(statement);
                scopes.push_back({QString(), true, false});
            }
            statement.clear();
        } else if (ch == QLatin1Char('}')) {
            if (!scopes.empty())
                scopes.pop_back();
            statement.clear();
        } else if (ch == QLatin1Char(';')) {
            consider(statement);
            statement.clear();
        } else if (ch == QLatin1Char(':') && QSet<QString>{QStringLiteral("public"), QStringLiteral("private"),
                                                               QStringLiteral("protected")}
                                                  .contains(statement.trimmed())) {
            if (!scopes.empty())  // only what a class makes public is called by others
                scopes.back().hidden = statement.trimmed() != QStringLiteral("public");
            statement.clear();
        } else {
            statement += ch;
        }
    }
    return out;
}

// A header of a window holds no data function: it builds on the user
// interface layer, which data code never includes.
bool isWindowHeader(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    return text.contains("platform/ui/") || text.contains("<QWidget>") || text.contains("Window.h\"");
}

std::vector<Declared> declaredWrites() {
    std::vector<Declared> out;
    for (const QString &area : kAreas) {
        QDirIterator it(sourceRoot() + QLatin1Char('/') + area, {QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isWindowHeader(path))
                continue;
            for (const Declared &d : declaredIn(path)) {
                const QString last = d.name.section(QStringLiteral("::"), -1);
                if (d.returnsWriteResult || kWriteVerb.match(last).hasMatch())
                    out.push_back(d);
            }
        }
    }
    return out;
}

TEST(TableOfWrites, EveryWriteTheSourcesDeclareIsInTheTable) {
    QSet<QString> listed;
    for (const Entry &e : table())
        listed << e.function;
    const std::vector<Declared> declared = declaredWrites();
    ASSERT_GT(declared.size(), 50u) << "the scan of the headers found almost nothing: is the source tree there?";
    QStringList missing;
    QSet<QString> seen;
    for (const Declared &d : declared) {
        seen << d.name;
        if (!listed.contains(d.name) && !notWrites().count(d.name))
            missing << d.name + QStringLiteral("  (") + d.header + QLatin1Char(')');
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " write functions are not in the table of writes:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
    QStringList stale;
    for (const QString &name : listed)
        if (!seen.contains(name))
            stale << name;
    for (const auto &[name, why] : notWrites())
        if (!seen.contains(name) && !isMaintenanceScope(why))
            stale << name + QStringLiteral(" (not a write)");
    EXPECT_TRUE(stale.isEmpty()) << "named in the table but declared nowhere:\n  "
                                 << stale.join(QStringLiteral("\n  ")).toStdString();
}

// A write declared with several parameter lists is called by different
// callers (a window compares what it showed, the demo's maker takes the
// list's handle): each overload is an entry of its own, naming it by a text
// found in its declaration alone, so the battery runs every one and an
// overload removed leaves no entry behind.
TEST(TableOfWrites, EveryOverloadOfAWriteIsAnEntryOfItsOwn) {
    std::map<QString, QStringList> overloads;  // a write's distinct parameter lists
    for (const Declared &d : declaredWrites())
        if (!overloads[d.name].contains(d.parameters))
            overloads[d.name] << d.parameters;
    std::map<QString, std::vector<const Entry *>> entries;
    for (const Entry &e : table())
        entries[e.function].push_back(&e);
    QStringList gaps;
    for (const auto &[name, lists] : overloads) {
        const auto it = entries.find(name);
        if (it == entries.end())
            continue;  // a write not in the table, or not a write: the test above says so
        QStringList taken;
        for (const Entry *e : it->second) {
            QStringList matching;
            for (const QString &l : lists)
                if (!e->overload.isEmpty() && l.contains(e->overload))
                    matching << l;
            if (lists.size() > 1 && e->overload.isEmpty())
                gaps << name + QStringLiteral(": declared %1 times, an entry names no overload").arg(lists.size());
            else if (!e->overload.isEmpty() && matching.size() != 1)
                gaps << entryName(*e) + QStringLiteral(": its overload text is in %1 declarations").arg(matching.size());
            else if (!matching.isEmpty())
                taken << matching.front();
        }
        for (const QString &l : lists)
            if (lists.size() > 1 && !taken.contains(l))
                gaps << name + QStringLiteral("(") + l + QStringLiteral(": no entry calls this overload");
    }
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QStringLiteral("\n  ")).toStdString();
}

TEST(TableOfWrites, EveryEntrySaysOfEveryProbeHowItRunsOrWhyItDoesNotApply) {
    QStringList gaps;
    QSet<QString> names;
    for (const Entry &e : table()) {
        if (names.contains(entryName(e)))
            gaps << entryName(e) + QStringLiteral(": listed twice");
        names << entryName(e);
        for (Probe p : requiredProbes()) {
            bool said = false;
            for (const auto &[q, v] : e.variations)
                said = said || q == p;
            for (const auto &[q, why] : e.notApplicable) {
                if (q == p && why.trimmed().isEmpty())
                    gaps << entryName(e) + QStringLiteral(": ") + probeName(p) + QStringLiteral(" not applicable without a reason");
                said = said || q == p;
            }
            if (!said)
                gaps << entryName(e) + QStringLiteral(": ") + probeName(p);
        }
    }
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " probes are neither run nor said not to apply:\n  "
                                << gaps.join(QStringLiteral("\n  ")).toStdString();
}



// What the check of held rows knows of a table it reads from the schema the
// program is built with, not from the kinds a program happens to link: so
// the schema names every kind's table, as a record (not "-- not a record"),
// with every record its rows stand under, by the columns its kind names
// ("-- rows under: …").
TEST(KindsInTheSchema, EveryKindsTableStandsThereUnderTheRecordsItsKindNames) {
    const std::vector<db::RegisteredKind> kinds = db::registeredKinds();
    ASSERT_GT(kinds.size(), 50u) << "almost no kind registered: are the areas linked?";
    EXPECT_TRUE(db::SchemaModel::compiled().underProblems().isEmpty())
        << db::SchemaModel::compiled().underProblems().join(QStringLiteral("\n  ")).toStdString();
    const auto declares = [](const db::TableModel &t, const db::RegisteredKind &k) {
        for (const db::TableModel::Under &u : t.under)
            if (u.parent.compare(k.parentTable, Qt::CaseInsensitive) == 0 &&
                u.column.compare(k.column, Qt::CaseInsensitive) == 0 &&
                u.parentColumn.compare(k.parentColumn, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList gaps;
    for (const db::RegisteredKind &k : kinds) {
        const db::TableModel *t = db::SchemaModel::compiled().table(k.table);
        if (!t)
            gaps << k.table + QStringLiteral(": not in the schema");
        else if (!t->notARecord.isEmpty())
            gaps << k.table + QStringLiteral(": a kind's table declared to hold no record");
        else if (!k.parentTable.isEmpty() && !declares(*t, k))
            gaps << k.table + QStringLiteral(": its rows stand under ") + k.parentTable +
                        QStringLiteral(" (%1 = %2), which its \"rows under\" line does not name").arg(k.column, k.parentColumn);
    }
    gaps.removeDuplicates();
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace
}  // namespace writes
