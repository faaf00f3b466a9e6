// The probe battery: every entry of the table of writes, its plain call and
// each of its probes, on the database the tests run on.
#include "WriteTable.h"

#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace writes {
namespace {

class Battery : public ::testing::TestWithParam<size_t> {
protected:
    const Entry &entry() const { return table().at(GetParam()); }
};

// Runs the entry's act on a case, as the window would call it.
Outcome run(World &w, const Entry &e, void *c) {
    return guarded([&] { return e.act(w, c); });
}

TEST_P(Battery, ThePlainCallWritesAndEveryProbeIsRefusedOrSound) {
    const Entry &e = entry();
    World &w = World::get();
    ASSERT_TRUE(e.arrange && e.act) << entryName(e).toStdString() << ": no arrange or act";
    {
        SCOPED_TRACE("plain call");
        std::shared_ptr<void> c = e.arrange(w);
        const QByteArray before = w.digest();
        db::takeOpenedOnThisThread();
        const Outcome o = run(w, e, c.get());
        const QStringList opened = db::takeOpenedOnThisThread();
        ASSERT_TRUE(o.isDone()) << entryName(e).toStdString() << ": the plain call is " << describe(o).toStdString();
        // What the entry names is what ran: the guarded write of that name.
        if (kDeeperProbes) {
            EXPECT_TRUE(opened.contains(e.function))
                << entryName(e).toStdString() << ": the call opened no guarded write of that name (opened: "
                << opened.join(QStringLiteral(", ")).toStdString() << ")";
        }
        EXPECT_NE(w.digest(), before) << entryName(e).toStdString() << ": the plain call wrote nothing";
        if (e.checkDone)
            e.checkDone(w, c.get());
    }
    for (const auto &[probe, v] : e.variations) {
        const std::string where = entryName(e).toStdString() + " / " + probeName(probe).toStdString() + " / " +
                                  v.label.toStdString();
        SCOPED_TRACE(where);
        std::shared_ptr<void> c = e.arrange(w);
        v.alter(w, c.get());
        const QByteArray before = w.digest();
        const Outcome o = run(w, e, c.get());
        if (v.check) {
            EXPECT_NE(o.kind, Outcome::Kind::Failed) << where << ": " << describe(o).toStdString();
            if (o.kind != Outcome::Kind::Failed)
                v.check(w, c.get());
            continue;
        }
        EXPECT_FALSE(o.isDone()) << where << ": done, where it must be refused";
        EXPECT_NE(o.kind, Outcome::Kind::Failed) << where << ": " << describe(o).toStdString();
        if (o.kind == Outcome::Kind::Refused) {
            EXPECT_FALSE(o.message.trimmed().isEmpty()) << where << ": refused without a word";
        }
        if (w.digest() != before)
            ADD_FAILURE() << where << ": " << describe(o).toStdString() << ", yet it wrote to "
                          << w.changedTables().join(QStringLiteral(", ")).toStdString();
    }
}

// The write's UPDATE and DELETE statements made to reach every row of their
// table ("WHERE 1 = 1 OR …"): a statement that changes more rows than its
// write compared. Counts the statements it widened.
struct Widening {
    int widened = 0;
    Widening() {
        db::setWriteRewriterForTests([this](const QString &sql) {
            static const QRegularExpression verb(QStringLiteral(R"(^\s*(UPDATE|DELETE)\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression where(QStringLiteral(R"(\bWHERE\b)"),
                                                  QRegularExpression::CaseInsensitiveOption);
            if (!verb.match(sql).hasMatch())
                return sql;
            QString out = sql;
            const auto m = where.match(out);
            if (!m.hasMatch())
                return sql;
            out.insert(m.capturedEnd(), QStringLiteral(" 1 = 1 OR"));
            ++widened;
            return out;
        });
    }
    ~Widening() { db::setWriteRewriterForTests({}); }
};

// Every write's statements change only rows it held: widened to reach the
// other rows of their tables (which the shared world holds), the write is
// refused by the database layer, as the database reports the rows changed,
// and nothing of it stays.
TEST_P(Battery, AStatementThatChangesMoreRowsThanItsWriteComparedIsRefused) {
    const Entry &e = entry();
    World &w = World::get();
    std::shared_ptr<void> c = e.arrange(w);
    const QByteArray before = w.digest();
    Outcome o;
    int widened = 0;
    {
        const Widening widening;
        o = run(w, e, c.get());
        widened = widening.widened;
    }
    if (widened == 0)
        GTEST_SKIP() << entryName(e).toStdString() << " changes no row it did not add";
    EXPECT_FALSE(o.isDone()) << entryName(e).toStdString() << ": done with " << widened
                             << " statements widened to every row of their tables";
    // Refused by the check of held rows, or by a unique index the widened
    // statement ran into first: either way the write failed whole.
    if (o.kind == Outcome::Kind::Failed) {
        EXPECT_TRUE(o.message.contains(QStringLiteral("没有持有")) || o.message.contains(QStringLiteral("UNIQUE")) ||
                    o.message.contains(QStringLiteral("unique"), Qt::CaseInsensitive))
            << entryName(e).toStdString() << ": " << describe(o).toStdString();
    }
    EXPECT_EQ(w.digest(), before) << entryName(e).toStdString() << ": " << describe(o).toStdString()
                                  << ", yet it wrote to "
                                  << w.changedTables().join(QStringLiteral(", ")).toStdString();
}

std::string nameOf(const ::testing::TestParamInfo<size_t> &info) {
    std::string out;
    for (const QChar ch : table().at(info.param).function)  // the index tells overloads apart
        out += (ch.unicode() < 128 && ch.isLetterOrNumber()) ? char(ch.unicode()) : '_';
    return out + "_" + std::to_string(info.param);
}

std::vector<size_t> entryIndexes() {
    std::vector<size_t> out;
    for (size_t i = 0; i < table().size(); ++i)
        out.push_back(i);
    return out;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Battery);
INSTANTIATE_TEST_SUITE_P(Writes, Battery, ::testing::ValuesIn(entryIndexes()), nameOf);

}  // namespace
}  // namespace writes
