// Rows that the route, submission and voiding tests stand on: an
// organisation of two departments with posts, fund categories, templates and
// their steps, funds of every kind and forms with lines and receipts.
#pragma once
#include "platform/util/Money.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/RouteTemplateData.h"
#include "reimbursement/SignIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDate>
#include <vector>

namespace routefx {

inline QString s(const char *text) { return QString::fromUtf8(text); }
inline Money yuan(const char *text) { return *Money::parse(QString::fromUtf8(text)); }
inline QVariant m(const char *text) { return QVariant::fromValue(yuan(text)); }

class RouteTest : public test::DbTest {
protected:
    void SetUp() override {
        // Codes and numbers start afresh with the tables, whichever tests ran
        // before in this program.
        templateSerial_ = 0;
        formSerial_ = 0;
        clearTables({s("职能部门new"), s("上级部门new"), s("岗位信息new"), s("员工档案"), s("经费类别设置"),
                     s("经费报销路径设置"), s("经费报销审批路径详细"), s("报销单表"), s("报销单明细"), s("报销附件"),
                     s("报销审批路径"), s("报销单审批"), s("ZX专项信息"), s("ZX专项经费报销审批路径"), s("KT课题小组成员"),
                     s("KT课题报销审批路径"), s("额度计划"), s("额度计划详细"), s("额度报销审批路径设置"),
                     s("合同付款记录"), s("合同付款计划表"), s("WYZJ")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("校办"));
        org.employee(s("1001"), s("张三"), s("x"));
        org.employee(s("1002"), s("李四"), s("x"));
        org.employee(s("1003"), s("王五"), s("x"));
        org.post(s("P1"), s("会计"), s("D1"), s("1001"));
        org.post(s("P2"), s("处长"), s("D1"), s("1002"));
        org.post(s("P3"), s("校长"), s("D2"), s("1003"));
        org.post(s("P4"), s("副校长"), s("D2"));  // vacant
        category(s("01"), s("教学"), s("D1"), s("P1"));
    }

    // The user of the window tests: 张三, 会计 of 财务处, who makes the forms
    // and keeps the routes.
    static core::ActingUser logOnAsMaker() {
        return reimbursement_test::sessionOf(db(), s("1001"), s("P1"), makersControls());
    }
    // The same user, logged in for a data function.
    static core::ActingUser maker() { return reimbursement_test::signedIn(db(), s("1001"), s("P1"), makersControls()); }
    static QStringList makersControls() {
        return {reimbursement::kEntryRight.control, reimbursement::kRouteRight.control};
    }

    // The form as the maker's list holds it.
    static db::ListHandle<reimbursement::FormRecord> listed(qint64 formId) {
        return *reimbursement::readListRow(db(), formId)->handle;
    }

    static void category(const QString &code, const QString &name, const QString &dept = QString(),
                         const QString &post = QString()) {
        db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 经费审批部门, 经费审批岗位) VALUES (?, ?, ?, ?)"),
                  {code, name, db::orNull(dept), db::orNull(post)});
    }

    // A template stored directly (no overlap check), with steps (部门, 岗位)
    // numbered by `numbers` (1, 2, … when empty).
    static QString templ(const QString &category, const char *lower, const char *upper,
                         const std::vector<std::pair<QString, QString>> &steps, const QDate &ended = QDate(),
                         std::vector<int> numbers = {}) {
        const int serial = ++templateSerial_;
        const QString code = QStringLiteral("T%1").arg(serial);
        db().exec(s("INSERT INTO 经费报销路径设置 (路径编号, 流水号, 路径名称, 经费类别编号, 金额下限, 金额上限, 终止日期) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {code, 1000 + serial, s("路径") + code, category, m(lower), m(upper), db::orNull(ended)});
        for (size_t i = 0; i < steps.size(); ++i)
            db().exec(s("INSERT INTO 经费报销审批路径详细 (路径编号, 序, 部门, 岗位) VALUES (?, ?, ?, ?)"),
                      {code, numbers.empty() ? int(i) + 1 : numbers[i], steps[i].first, steps[i].second});
        return code;
    }

    // An unsubmitted form of the kind on the fund with lines of these
    // amounts, each with receipts of the amounts given (the line's own
    // amount when `receipts` is empty).
    static qint64 makeForm(const QString &kind, const QString &fund, const std::vector<const char *> &lines,
                       const std::vector<std::vector<const char *>> &receipts = {},
                       const QDate &date = QDate(2026, 3, 5), const QString &maker = s("1001")) {
        const int serial = ++formSerial_;
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 流水号, 报销单类别, 经费类别, 报销日期, 报销人, 部门代号) VALUES (?, ?, ?, ?, ?, ?, "
              "(SELECT MIN(职能部门代号) FROM 岗位信息new WHERE 工号 = ?))"),  // the department of the maker's post
            {QStringLiteral("BX2026-%1").arg(serial, 6, 10, QLatin1Char('0')), serial, kind, fund, date, maker, maker},
            s("报销单ID"));
        Money total;
        for (size_t i = 0; i < lines.size(); ++i) {
            total += yuan(lines[i]);
            const qint64 line = db().insertReturningId(
                s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, ?, '101', ?)"),
                {id, QStringLiteral("摘要%1").arg(i + 1), m(lines[i])});
            const std::vector<const char *> rs = i < receipts.size() ? receipts[i] : std::vector<const char *>{lines[i]};
            for (const char *r : rs)
                db().exec(s("INSERT INTO 报销附件 (报销单明细ID, 附件类型, 金额, 附件数量) VALUES (?, '发票', ?, 1)"),
                          {line, m(r)});
        }
        db().exec(s("UPDATE 报销单表 SET 金额 = ? WHERE 报销单ID = ?"), {QVariant::fromValue(total), id});
        return id;
    }

    // The frozen route as "step:部门/岗位".
    static QStringList route(qint64 formId) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 审批环节序号, 部门代号, 岗位代号 FROM 报销审批路径 "
                                              "WHERE 报销单ID = ? ORDER BY 审批环节序号"),
                                            {formId}))
            out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString() + QLatin1Char('/') +
                       r.value(2).toString();
        return out;
    }

    // The pending approval rows as "step:岗位".
    static QStringList pending(qint64 formId) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 审批环节序号, 岗位代号 FROM 报销单审批 WHERE 报销单ID = ? "
                                              "AND 审批日期 IS NULL ORDER BY ID"),
                                            {formId}))
            out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
        return out;
    }

    inline static int templateSerial_ = 0;
    inline static int formSerial_ = 0;

    static bool submitted(qint64 formId) {
        return !db().scalar(s("SELECT 报批日期 FROM 报销单表 WHERE 报销单ID = ?"), {formId}).isNull();
    }
};

}  // namespace routefx
