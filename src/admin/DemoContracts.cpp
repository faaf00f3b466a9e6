// Contracts of the institution: payment and receipt contracts on every fund
// kind, handled by posts of demo users, with plan rows due and to come,
// milestones, a picture and a document; some not yet in effect, some in
// effect, expired, expiring and terminated.
#include "admin/Demo.h"
#include "contracts/ContractFilingData.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// A small picture of a signed page.
QByteArray pictureBytes() {
    // Drawn in memory, so the demonstration needs no image file beside the program.
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::darkBlue, 3));
    p.drawRect(10, 10, 220, 140);
    // Five lines stand for text, at 40, 56, 72, 88 and 104; the next would fall on 120, where the
    // loop stops.
    for (int y = 40; y < 120; y += 16)
        p.drawLine(30, y, 210, y);
    p.setPen(QPen(Qt::red, 4));
    p.drawEllipse(150, 95, 50, 50);
    // Painting is finished before the image is encoded.
    p.end();
    QByteArray bytes;
    // The buffer writes into `bytes`, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// `number` is a pattern whose %1 takes the year. `terminated` stays an invalid date for a contract
// that was not ended early, and that is what the fill tests.
struct DemoContract {
    const char *number, *name, *counterparty;
    bool paying;
    contracts::FundKind kind;
    const char *dept, *post;
    QDate signing, start, end, effective, terminated;
    int amount;
    bool inPerformance;
};

// The first fund in use of a kind that has a plan, with its first subject.
std::pair<contracts::FundEntry, contracts::FundSubject> fundWithPlan(const db::Db &db, contracts::FundKind kind,
                                                                     int year) {
    // Funds are tried in list order, and one without subjects for the year is passed over.
    for (const contracts::FundEntry &f : contracts::fundList(db, kind, QDate::currentDate())) {
        const auto subjects = contracts::fundSubjects(db, kind, f.code, year);
        if (!subjects.empty())
            return {f, subjects.front()};
    }
    // An empty fund code is the sign that nothing was found; fillContracts checks for it.
    return {};
}

}  // namespace

// Each contract is filed without its effective date, given plan rows and milestones, and then
// saved again with the date. Termination and attachments follow as plain statements on the saved
// row.
void fillContracts(const db::Db &db, QTextStream &out) {
    const QDate today = QDate::currentDate();
    const int year = today.year();
    // Serves twice: as the termination date of contract 004 and as the due date of every first
    // instalment.
    const QDate lastMonth = today.addMonths(-1);
    const DemoContract list[] = {
        {"HT-%1-001", "教学楼多媒体设备采购合同", "华东教学设备有限公司", true, contracts::FundKind::School, "003", "003001",
         today.addMonths(-4), today.addMonths(-4), today.addMonths(8), today.addMonths(-4), {}, 90000, true},
        {"HT-%1-002", "实验室建设技术服务合同", "申城科技服务有限公司", false, contracts::FundKind::Special, "002",
         "002002", today.addMonths(-10), today.addMonths(-10), today.addDays(20), today.addMonths(-10), {}, 60000, true},
        {"HT-%1-003", "课题测试外协合同", "精测检测中心", true, contracts::FundKind::Research, "004", "004001",
         today.addYears(-2), today.addYears(-2), today.addMonths(-2), today.addYears(-2), {}, 30000, true},
        {"HT-%1-004", "物业代管服务合同", "城东物业管理公司", false, contracts::FundKind::Managed, "007", "007001",
         today.addMonths(-6), today.addMonths(-6), today.addYears(1), today.addMonths(-6), lastMonth, 24000, false},
        {"HT-%1-005", "图书资料采购合同", "新华书店集团", true, contracts::FundKind::Special, "002", "002002",
         today.addDays(-5), today.addDays(-5), today.addYears(1), today.addDays(-5), {}, 15000, true},
    };
    const QByteArray picture = pictureBytes();
    const core::ActingUser filer = financeHead(db);
    // Counts the contracts really saved, so the message stays right when some are skipped.
    int n = 0;
    for (const DemoContract &c : list) {
        const auto [fund, subject] = fundWithPlan(db, c.kind, year);
        // A fund kind without a plan costs only its own contract. Numbers are fixed per entry, so
        // skipping the third leaves 001, 002, 004 and 005.
        if (fund.code.isEmpty())
            continue;
        // In 2025 "HT-%1-001" becomes HT-2025-001. The current year is used even for the contract
        // signed two years ago.
        const QString number = u(c.number).arg(year);
        contracts::ContractRecord r;
        r.number = number;
        r.name = u(c.name);
        r.counterparty = u(c.counterparty);
        r.paying = c.paying;
        r.start = c.start;
        r.end = c.end;
        r.signing = c.signing;
        r.terms = u("一、标的与数量\n二、价款与支付方式\n三、履行期限与验收");
        r.amount = Money::fromInt(c.amount);
        r.ownSignatory = u("张伟");
        r.otherSignatory = u("对方代表");
        r.fundKind = contracts::fundKindWord(c.kind);
        r.fundCode = fund.code;
        r.departmentCode = u(c.dept);
        r.postCode = u(c.post);
        r.inPerformance = c.inPerformance;
        // Filed before it takes effect: a contract in effect keeps its plans.
        contracts::SavedContract saved;
        // `saved` receives the stored contract, and its image is what the plan rows, milestones
        // and second save below are handed.
        const db::WriteResult filed = contracts::fileContract(db, filer, r, {}, saved);
        if (!filed.isDone())
            throw db::DbError(-1, u("演示合同未能保存：") + filed.reason);
        const qint64 id = filed.value.toLongLong();
        // Three instalments: one due last month, one this month, one to come.
        const Money part = Money::fromInt(c.amount).dividedBy(3);
        // Due dates count from today, not from the contract's start, so every contract shows the
        // same spread.
        const QDate dates[] = {lastMonth, today, today.addMonths(3)};
        for (int i = 0; i < 3; ++i) {
            contracts::PlanRow row;
            // A plan row states the opposite direction: paying contracts get payment rows, the
            // others receipt rows.
            row.receipt = !c.paying;
            row.date = dates[i];
            // The last instalment takes what the first two leave, so the three always add up to
            // the amount even if the division rounds. The amounts listed divide evenly, 90000 into
            // three times 30000.
            row.amount = i < 2 ? part : Money::fromInt(c.amount) - part - part;
            row.condition = i == 0 ? u("合同签订后支付首期") : i == 1 ? u("到货验收后") : u("质保期满后");
            row.subjectCode = subject.code;
            row.subjectName = subject.name;
            requireDone(contracts::insertPlanRow(db, filer, *saved.stored.image, row),
                        u("演示合同%1未能保存").arg(number));
        }
        const char *stages[][2] = {{"签订", "双方签字盖章"}, {"交付", "按清单交付并安装调试"}, {"验收", "验收合格，出具报告"}};
        // Stages fall two months apart, at the start and two and four months later. For the first
        // contract, begun four months ago, acceptance falls about today.
        for (int i = 0; i < 3; ++i)
            requireDone(contracts::insertMilestone(db, filer, *saved.stored.image,
                                                   {0, c.start.addMonths(i * 2), u(stages[i][0]), u(stages[i][1]), {}}),
                        u("演示合同%1未能保存").arg(number));
        // The same record is used again, so everything but the ID and the effective date is saved
        // as it was filed.
        r.id = id;
        r.effective = c.effective;
        requireDone(contracts::saveContract(db, filer, *saved.stored.image, r, {}, saved),
                    u("演示合同%1未能保存").arg(number));
        // Only contract 004 has this date. The record saved above carries no termination, so date,
        // state and reason are written directly, after that save.
        if (c.terminated.isValid())
            db.exec(u("UPDATE 合同信息 SET 合同中止日期 = ?, 合同状态 = '已中止', 中止原因 = '对方单位经营变更' WHERE ID = ?"),
                    {c.terminated, id});
        db.exec(u("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, '图片', ?)"),
                {id, number, u("合同首页.jpg"), picture});
        // The document is built from the contract's own name and terms, so its text agrees with
        // the record.
        db.exec(u("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, '文档', ?)"),
                {id, number, u("合同正文.txt"), (r.name + u("\n") + r.terms).toUtf8()});
        ++n;
    }
    out << QStringLiteral("合同: %1 份（付款与收款，各类经费），收付款计划、履行计划与附件\n").arg(n);
}

}  // namespace admin::demo
