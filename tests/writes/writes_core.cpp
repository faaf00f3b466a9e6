// The writes of the core: the record a log-on handed over on the command
// line leaves.
#include "WriteTable.h"

#include "core/ActingUser.h"

namespace writes {
namespace {

// One run's state: `who` supplies the expected values, while `fields` stays empty until a probe
// needs a command line that differs from them.
struct HandOverCase {
    Actor who;
    QStringList fields;  // the ten fields of the command line; empty: those of `who`
};

// The order is a contract: probes change fields by index, with 2 the department code and 4 the
// post code, so inserting or moving an entry would make them alter the wrong field.
QStringList commandLineOf(const Actor &a) {
    return {a.userId, a.name, a.dept, QStringLiteral("某部门"), a.post, QStringLiteral("某岗位"),
            QStringLiteral("DC"), QStringLiteral("职能部门"), QStringLiteral("PC"), QStringLiteral("岗位类别")};
}

// The command line of the case, as a probe altered it: `who`'s, unless a
// probe changed a field of it.
QStringList &fieldsToChange(HandOverCase &c) {
    // The list is built from `who` on the first change only, so `who` must be set by then. Later
    // calls return the same list with earlier changes kept.
    if (c.fields.isEmpty())
        c.fields = commandLineOf(c.who);
    return c.fields;
}

int recordsOf(World &w, const QString &employee) {
    return w.db.scalar(QStringLiteral("SELECT COUNT(*) FROM 命令行登录记录 WHERE 员工代号 = ?"), {employee}).toInt();
}

// The lambda is called at once, so initialising this constant is what registers the case.
const bool kHandOver = [] {
    Add<HandOverCase>("core::handOver", "core", "命令行登录记录")
        .arrange([](World &w, HandOverCase &c) {
            test::setHandOverAllowed(w.db, true);
            c.who = w.actor();
        })
        .act([](World &w, HandOverCase &c) {
            // With no field changed, the line is built here from the current `who`, so a change to
            // the actor alone still reaches the hand-over.
            const QStringList fields = c.fields.isEmpty() ? commandLineOf(c.who) : c.fields;
            return core::handOver(w.db, fields) ? Outcome::done() : Outcome::refused(QStringLiteral("未接受"));
        })
        .checkDone([](World &w, HandOverCase &c) {
            const auto r = w.db.rows(QStringLiteral("SELECT 姓名, 职能部门代号, 岗位代号 FROM 命令行登录记录 WHERE 员工代号 = ?"),
                                     {c.who.userId});
            // The assertion leaves the lambda unless there is exactly one row, so `front()` is
            // never called on an empty result.
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r.front().value(0).toString(), c.who.name);
            EXPECT_EQ(r.front().value(1).toString(), c.who.dept);
            EXPECT_EQ(r.front().value(2).toString(), c.who.post);
        })
        .probe(Probe::StateNotOffered, "数据库的开关关闭", [](World &w, HandOverCase &) { test::setHandOverAllowed(w.db, false); })
        .probe(Probe::OtherDepartment, "岗位不在所说的部门",
               [](World &, HandOverCase &c) { fieldsToChange(c)[2] = QStringLiteral("001"); })
        .probe(Probe::CodeMissing, "没有的岗位",
               [](World &, HandOverCase &c) { fieldsToChange(c)[4] = QStringLiteral("无此岗位"); })
        .sound(Probe::CodeWithBlanks, "部门和岗位代号带空格",
               [](World &, HandOverCase &c) {
                   QStringList &f = fieldsToChange(c);
                   // A department code of 001 becomes " 001 ", while the post code gets a trailing
                   // blank only. The employee code stays unpadded, so the count below can still
                   // find the record by it.
                   f[2] = QLatin1Char(' ') + f[2] + QLatin1Char(' ');
                   f[4] += QLatin1Char(' ');
               },
               [](World &w, HandOverCase &c) { EXPECT_EQ(recordsOf(w, c.who.userId), 1); })
        .probe(Probe::LongText, "5000 字的岗位代号", [](World &, HandOverCase &c) { fieldsToChange(c)[4] = longText(); })
        .actor(&HandOverCase::who, {.right = false})
        .na(Probe::NoRight, QStringLiteral("a hand-over names a post, not a window's right: every write after it asks "
                                           "its own right"))
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile, Probe::OtherRowImage},
            QStringLiteral("no record is read before it: the post is read inside the write"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

}  // namespace
}  // namespace writes
