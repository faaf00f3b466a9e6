/*
 * Turns a dashboard category into SQL and runs it either as a count or as a list. Both entry
 * points take their FROM and WHERE from queryOf, so for the same posts and filter they select by
 * the same conditions. An empty post list is answered before a query is built. Values travel as
 * bound parameters, which must be appended in the order their placeholders appear in the text.
 */
#include "contracts/ContractAffairsData.h"

#include "contracts/ContractFilingData.h"
#include "contracts/ContractPaymentData.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <QSqlRecord>

namespace contracts {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// The FROM and WHERE of a category, with its bound values after the posts'.
struct CategoryQuery {
    QString where;
    QVariantList binds;
};

CategoryQuery queryOf(const QStringList &posts, AffairsCategory category, const AffairsFilter &f) {
    CategoryQuery q;
    QStringList marks;
    // One placeholder per post, so three posts give IN (?, ?, ?); an empty list would give IN (),
    // which is why the callers return first.
    for (const QString &p : posts) {
        marks << u("?");
        q.binds << p;
    }
    q.where = u(" FROM 合同信息 c LEFT JOIN 合同类型 t ON t.合同类型编号 = c.合同类型 WHERE c.事务处理岗位 IN (%1)")
                  .arg(marks.join(u(", ")));
    switch (category) {
    case AffairsCategory::InPerformance:
        q.where += u(" AND c.合同中止日期 IS NULL");
        break;
    case AffairsCategory::PaymentsDue:
    case AffairsCategory::ReceiptsDue:
        // A row dated later in this month is due already.
        q.where += u(" AND EXISTS (SELECT 1 FROM 合同收付款计划表 p WHERE p.合同编号 = c.合同编号 AND p.收款 = ? "
                     "AND p.日期 < ? AND %1 > %2)")
                       .arg(db::unitsOf(u("p.金额")), paidUnitsOf(u("p")));
        // Direction first, then the date limit, as in the text. The limit is the first of next
        // month: on 15 March it is 1 April, so a row of 31 March counts. EXISTS keeps a contract
        // single however many of its plan rows are due.
        q.binds << (category == AffairsCategory::ReceiptsDue ? 1 : 0)
                << QDate(f.today.year(), f.today.month(), 1).addMonths(1);
        break;
    case AffairsCategory::Expired:
    case AffairsCategory::Expiring:
        q.where += u(" AND c.合同中止日期 IS NULL AND c.合同终止日期 IS NOT NULL AND c.合同终止日期 < ?");
        // The limit is exclusive, hence the extra day: with 30 days ahead it is today + 31, which
        // still takes in an end on today + 30.
        q.binds << f.today.addDays(category == AffairsCategory::Expiring ? f.daysAhead + 1 : 1);
        break;
    case AffairsCategory::Terminated:
        q.where += u(" AND c.合同中止日期 IS NOT NULL AND c.合同中止日期 >= ? AND c.合同中止日期 < ?");
        // The day after the range's end is excluded, so the whole last day counts even if the
        // column carries a time.
        q.binds << f.from << f.to.addDays(1);
        break;
    }
    return q;
}

}  // namespace

int countContracts(const db::Db &db, const QStringList &posts, AffairsCategory category, const AffairsFilter &filter) {
    if (posts.isEmpty())
        return 0;
    const CategoryQuery q = queryOf(posts, category, filter);
    return db.scalar(u("SELECT COUNT(*)") + q.where, q.binds).toInt();
}

std::vector<AffairsRow> listContracts(const db::Db &db, const QStringList &posts, AffairsCategory category,
                                      const AffairsFilter &filter) {
    std::vector<AffairsRow> out;
    if (posts.isEmpty())
        return out;
    const CategoryQuery q = queryOf(posts, category, filter);
    // The left join keeps contracts whose type matches no code; COALESCE then shows the stored
    // 合同类型 itself.
    const auto rows = db.rows(u("SELECT c.合同编号, c.合同名称, COALESCE(t.合同类别, c.合同类型), c.合同金额, c.对方单位, "
                                "c.合同签订日期, c.合同起始日期, c.合同终止日期, c.合同中止日期, c.合同状态, c.签约人, "
                                "c.对方签约人") +
                                  q.where + u(" ORDER BY c.合同编号"),
                              q.binds);
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        AffairsRow a;
        a.number = r.value(0).toString();
        a.name = r.value(1).toString();
        a.kind = r.value(2).toString();
        // A null amount stays blank rather than reading as zero.
        a.amount = r.isNull(3) ? QString() : Money::fromVariant(r.value(3)).toShortText();
        a.counterparty = r.value(4).toString();
        a.signing = dates::dateFromDb(r.value(5));
        a.start = dates::dateFromDb(r.value(6));
        a.end = dates::dateFromDb(r.value(7));
        a.terminated = dates::dateFromDb(r.value(8));
        a.state = r.value(9).toString();
        a.ownSignatory = r.value(10).toString();
        a.otherSignatory = r.value(11).toString();
        // Compares the resolved kind, so it works for a type code and for a category stored
        // directly.
        a.paying = a.kind == kPayingContract;
        out.push_back(a);
    }
    return out;
}

}  // namespace contracts
