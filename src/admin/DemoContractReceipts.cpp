// The bill stock and contract receipts: bill types, books issued to
// departments and shared, free, issued and voided bills, receipt methods,
// the older receipt plans of the filed receipt contracts, register
// contracts of receipt types with their receipt plans, and some receipts.
#include "admin/Demo.h"
#include "platform/util/Money.h"

#include <QDate>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Bill numbers are padded with zeros to eight digits, so 201 becomes 00000201. Later statements
// find bills by this exact text together with the book number.
void bills(const db::Db &db, const QString &book, int first, int count) {
    for (int i = 0; i < count; ++i)
        db.exec(u("INSERT INTO 票据 (入库单编号, 票据编号, 预开) VALUES (?, ?, 0)"),
                {book, QStringLiteral("%1").arg(first + i, 8, 10, QLatin1Char('0'))});
}

// Puts a book into stock a week before its issue, lists it under an issue record and creates its
// bills. Several books may share one record, as four do under LY-001.
void book(const db::Db &db, const QString &number, const char *type, const char *record, const char *dept,
          const QDate &issued, int firstBill, int billCount) {
    db.exec(u("INSERT INTO 票据入库单 (入库单编号, 票据类型编号, 入库日期) VALUES (?, ?, ?)"),
            {number, u(type), issued.addDays(-7)});
    // The record is written for its first book only. Later calls with the same record have their
    // `dept` and `issued` ignored here, though `issued` still sets the stock date, so pass the
    // same values for each book of a record.
    if (db.scalar(u("SELECT COUNT(*) FROM 票据领用记录 WHERE 票据领用记录编号 = ?"), {u(record)}).toInt() == 0)
        db.exec(u("INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号, 领用日期) VALUES (?, ?, ?)"),
                {u(record), u(dept), issued});
    db.exec(u("INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES (?, ?)"), {u(record), number});
    bills(db, number, firstBill, billCount);
}

// Issues a bill for a receipt, as the receipt windows do.
void issue(const db::Db &db, const QString &book, const QString &bill, const QString &payer, Money amount,
           const QDate &on, const char *subject, const QString &summary) {
    // The bill must already have been created by `book()`: with an unknown book or bill number
    // this update and the insert after it both match no row, and no bill is issued.
    db.exec(u("UPDATE 票据 SET 开票部门编号 = '002', 开票日期 = ?, 付款人 = ?, 开票人 = '王芳', 金额 = ?, 收款日期 = ?,"
              " 收款人 = '王芳', 收款方式 = '转账' WHERE 入库单编号 = ? AND 票据编号 = ?"),
            {on, payer, QVariant::fromValue(amount), on, book, bill});
    // Selecting from the bill itself carries its ID into the detail line, so the line stays tied
    // to the bill just updated.
    db.exec(u("INSERT INTO 票据开票数据 (票据编号, 入库单编号, 票据ID, 摘要, 金额, 科目代号)"
              " SELECT 票据编号, 入库单编号, ID, ?, ?, ? FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ?"),
            {summary, QVariant::fromValue(amount), u(subject), book, bill});
}

}  // namespace

void fillContractReceipts(const db::Db &db, QTextStream &out) {
    const QDate today = QDate::currentDate();
    const int year = today.year();
    const QString y = QString::number(year);

    for (const char *m : {"现金", "转账", "支票", "汇款"})
        db.exec(u("INSERT INTO 收款方式列表 (收款方式) VALUES (?)"), {u(m)});

    // Income subjects that receipts book to.
    for (const auto &[code, name] : {std::pair{"40102", "技术服务收入"}, {"40103", "培训收入"}})
        db.exec(u("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 预算, 非预算, 冲成本, 向公司借款, 其他,"
                  " 费用类别, 支出项, 科目属性) VALUES (?, ?, '401', 0, 1, 0, 0, 0, '代收代付', 0, '收入')"),
                {u(code), u(name)});

    // `flags` fills the four columns 摘要, 项目, 单价 and 数量 alike. `fixed` is the face value of each
    // bill and is 0 for types without one.
    struct Type { const char *code, *name, *kind; int fixed, flags; };
    for (const Type &t : {Type{"01", "增值税普通发票", "发票", 0, 1}, {"02", "定额发票", "发票", 100, 1},
                          {"03", "行政事业单位收据", "收据", 0, 1}, {"04", "手写发票", "发票", 0, 0}})
        db.exec(u("INSERT INTO 票据类型 (票据类型代号, 票据类型, 类别, 定额, 摘要, 项目, 单价, 数量)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {u(t.code), u(t.name), u(t.kind), t.fixed, t.flags, t.flags, t.flags, t.flags});

    // With issue on 5 January, the books enter stock on 29 December of the year before.
    const QDate issued(year, 1, 5);
    const QString fp1 = u("FP") + y + u("-001"), fp2 = u("FP") + y + u("-002"), fp3 = u("FP") + y + u("-003"),
                  sj1 = u("SJ") + y + u("-001"), de1 = u("DE") + y + u("-001"), old = u("FP") + QString::number(year - 1) + u("-009");
    // The number ranges of the six books do not overlap. Bills 1 and 2 of `fp1` and bill 301 of
    // `sj1` are used by number further down, so these starting numbers cannot change alone.
    book(db, fp1, "01", "LY-001", "002", issued, 1, 30);
    book(db, fp3, "04", "LY-001", "002", issued, 201, 10);
    book(db, sj1, "03", "LY-001", "002", issued, 301, 20);
    book(db, de1, "02", "LY-001", "002", issued, 401, 10);
    book(db, old, "01", "LY-000", "002", issued.addYears(-1), 901, 5);
    // Last year's book is written off on 2 January, three days before this year's books are
    // issued.
    db.exec(u("UPDATE 票据领用清单 SET 核销日期 = ? WHERE 入库单编号 = ?"), {issued.addDays(-3), old});
    book(db, fp2, "01", "LY-002", "007", issued, 101, 15);
    // The finance office may issue from the service centre's books too.
    db.exec(u("INSERT INTO 票据共用设置 (共用部门编号, 领用部门编号) VALUES ('002', ' 007 ')"));
    // Bill 2 is voided on 15 January; bill 1 must stay usable for the receipt posted below.
    db.exec(u("UPDATE 票据 SET 作废日期 = ? WHERE 入库单编号 = ? AND 票据编号 = '00000002'"), {issued.addDays(10), fp1});

    // The older receipt plans of the filed receipt contracts, one instalment
    // received in part.
    int planRows = 0;
    // The ordering fixes which contract gets the receipt: the one with the lowest number. If no
    // contract has a receipt row in the older plan table, no plan is written and bill 1 stays
    // unissued.
    for (const QSqlRecord &c : db.rows(u("SELECT 合同编号, 合同名称, 对方单位, 合同金额 FROM 合同信息 c WHERE EXISTS"
                                         " (SELECT 1 FROM 合同收付款计划表 p WHERE p.合同编号 = c.合同编号 AND p.收款 = 1)"
                                         " ORDER BY 合同编号"))) {
        const QString number = c.value(0).toString();
        // The amount is split into four equal parts, so 80000 would give instalments of 20000, the
        // first with 10000 still open.
        const Money part = Money::fromVariant(c.value(3)).dividedBy(4);
        const QDate dates[] = {today.addMonths(-2), today.addMonths(-1), today, today.addMonths(3)};
        for (int i = 0; i < 4; ++i) {
            const Money balance = i == 0 ? part.dividedBy(2) : part;
            const qint64 id = db.insertReturningId(
                u("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额, 收款条件) VALUES (?, ?, ?, ?, ?)"),
                {number, dates[i], QVariant::fromValue(part), QVariant::fromValue(balance),
                 i == 0 ? u("合同签订后") : u("按进度")});
            ++planRows;
            // `planRows` has just been raised, so 1 means the very first instalment of the first
            // contract. Bill 00000001 can serve only one receipt.
            if (i == 0 && planRows == 1) {
                // Taking the difference instead of halving again keeps received amount and balance
                // adding up to the instalment, even where the half was rounded.
                const Money received = part - balance;
                issue(db, fp1, u("00000001"), c.value(2).toString(), received, dates[0].addDays(3), "40102",
                      u("合同款") + c.value(1).toString());
                // The receipt names the bill by number and book, and repeats the date, amount and
                // subject given to `issue()`; change them in both places.
                db.exec(u("INSERT INTO 合同收款记录 (合同收款计划ID, 收款日期, 收款金额, 票据编号, 入库单编号, 科目代号)"
                          " VALUES (?, ?, ?, '00000001', ?, '40102')"),
                        {id, dates[0].addDays(3), QVariant::fromValue(received), fp1});
            }
        }
    }

    // Register contracts of receipt types.
    for (const auto &[code, name, subject] : {std::tuple{"SK11", "技术服务类收款合同", "40102"},
                                              {"SK12", "培训类收款合同", "40103"}})
        if (db.scalar(u("SELECT COUNT(*) FROM 合同类型 WHERE 合同类型编号 = ?"), {u(code)}).toInt() == 0)
            db.exec(u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字) VALUES (?, ?, '收款合同', ?, 'SK')"),
                    {u(code), u(name), u(subject)});
    // `number` takes the year at %1, and `type` must be one of the two codes ensured above.
    struct Register { const char *number, *name, *type, *payer, *dept; int amount; };
    const Register list[] = {
        {"SKR-%1-001", "校企合作技术服务合同", "SK11", "东方智能制造有限公司", "002", 90000},
        {"SKR-%1-002", "财务人员继续教育培训合同", "SK12", "市会计学会", "002", 30000},
        {"SKR-%1-003", "后勤场地租赁服务合同", "SK11", "城南餐饮管理公司", "007", 48000},
    };
    int n = 0;
    for (const Register &r : list) {
        const QString number = u(r.number).arg(year);
        // Signed and started on one day: a contract's start is required.
        db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同签订日期, 合同起始日期, 合同金额, 对应部门,"
                  " 合同状态, 合同建档人) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '履行中', '1002')"),
                {number, u(r.name), u(r.type), u(r.payer), today.addMonths(-3), today.addMonths(-3), r.amount, u(r.dept)});
        // The amounts chosen divide evenly by three, 90000 into 30000 each, so the instalments add
        // up to the contract amount. Another amount could leave a remainder that no instalment
        // carries.
        const Money third = Money::fromInt(r.amount).dividedBy(3);
        // `i * 2 - 2` places the instalments two months ago, today and two months ahead.
        for (int i = 0; i < 3; ++i)
            db.exec(u("INSERT INTO 收款计划表 (合同编号, 收款日期, 收款金额, 收款条件) VALUES (?, ?, ?, ?)"),
                    {number, today.addMonths(i * 2 - 2), QVariant::fromValue(third),
                     i == 0 ? u("签订后十日内") : i == 1 ? u("中期验收后") : u("终验合格后")});
        ++n;
    }
    // The first register contract has had a part of its first instalment.
    const QString first = u("SKR-%1-001").arg(year);
    // 20000 of the first 30000 is received, five days after that instalment fell due. Bill 301 is
    // the first of book `sj1`.
    issue(db, sj1, u("00000301"), u("东方智能制造有限公司"), Money::fromInt(20000), today.addMonths(-2).addDays(5),
          "40102", u("合同[") + first + u(" 校企合作技术服务合同]收款"));
    // The plan rows above are written without a balance, so the part payment shows only through
    // this row. Its amount, date and bill must match those passed to `issue()`.
    db.exec(u("INSERT INTO 实际收款表 (合同编号, 入库单编号, 票据编号, 收款日期, 收款金额) VALUES (?, ?, '00000301', ?, 20000)"),
            {first, sj1, today.addMonths(-2).addDays(5)});

    // The counts of bill types, books and receipt methods are fixed text and must be changed along
    // with the data above; only the plan rows and contracts are counted.
    out << QStringLiteral("票据: 4 种票据类型，6 本票据簿（含共用与已核销），收款方式 4 种；"
                          "旧收款计划 %1 行；登记收款合同 %2 份及其收款计划与收款\n")
               .arg(planRows)
               .arg(n);
}

}  // namespace admin::demo
