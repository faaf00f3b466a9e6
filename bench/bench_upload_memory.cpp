// How much memory a file takes on its way into the database through the
// uploads a user meets: the register editor's 添加资料 (reg::addAttachment),
// the filing window's documents (contracts::fileContract with one document)
// and the attachment window's upload (contracts::attachments::upload), each
// the peak resident size of the process above the size before it, per MB of
// the file.
//
//   bench_upload_memory CONN [SIZE]    (SIZE in MB, 200 by default)
//
// CONN is "sqlite:FILE" or "pg:HOST:PORT/DATABASE" (user postgres; the
// database must exist). The schema is applied when the database has none;
// the bench adds a department, a clerk granted the register and the filing,
// a contract type, a register contract and a special fund of its own, all
// named after the moment it runs, so that it can run again on one database.
// A memory figure, not a time: the times printed are for orientation only.
#include "BenchCommand.h"
#include "common/PeakMemory.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractAttachments.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractRegisterData.h"
#include "core/LoginData.h"
#include "platform/db/Schema.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace {

using bench::u;

// The organisation, type, contract and fund the uploads need, coded after
// `tag`; the clerk's acting user, logged in with his password.
core::ActingUser prepare(const db::Db &db, const QString &tag) {
    const QString dept = u("BD") + tag, post = u("BP") + tag, clerk = u("BE") + tag, group = u("BG") + tag;
    const QDate today = QDate::currentDate();
    db.exec(u("INSERT INTO 职能部门类别 (部门类别代号, 部门类别名称) VALUES (?, '试测')"), {dept});
    db.exec(u("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, '试测')"), {post});
    db.exec(u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) VALUES (?, '上传测试部', ?)"), {dept, dept});
    db.exec(u("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES (?, '上传员', 'bench')"), {clerk});
    db.exec(u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号) VALUES (?, '上传岗', ?, ?, ?)"),
            {post, dept, post, clerk});
    db.exec(u("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
            {clerk, post, today.addYears(-1)});
    db.exec(u("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, 1)"), {group, post});
    for (const core::Right &r : {contracts::kRegisterRight, contracts::kFilingRight, contracts::kAttachmentsRight})
        db.exec(u("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, 1)"), {group, r.control});
    db.exec(u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字) VALUES (?, ?, '付款合同', '', 'BU')"),
            {u("BT") + tag, u("上传测试") + tag});
    db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态) VALUES (?, '上传测试合同', ?, '对方', ?, '签约中')"),
            {u("BR") + tag, u("BT") + tag, dept});
    db.exec(u("INSERT INTO ZX专项信息 (专项编号, 专项名称, 执行日期) VALUES (?, '上传测试专项', ?)"), {u("BZ") + tag, today.addYears(-1)});
    const auto account = core::login::checkAccount(db, clerk, u("bench"));
    const auto user = account ? core::logInAt(db, *account, dept, post) : std::nullopt;
    if (!user)
        throw db::DbError(-1, u("上传员未能登录"));
    return *user;
}

// A new contract to file, bound to the bench's fund and post.
contracts::ContractRecord filing(const QString &tag) {
    contracts::ContractRecord r;
    r.number = u("BF") + tag;
    r.name = u("上传测试建档");
    r.counterparty = u("对方");
    r.start = r.signing = QDate::currentDate();
    r.amount = Money::fromInt(100);
    r.ownSignatory = u("甲");
    r.otherSignatory = u("乙");
    r.fundKind = contracts::fundKindWord(contracts::FundKind::Special);
    r.fundCode = u("BZ") + tag;
    r.departmentCode = u("BD") + tag;
    r.postCode = u("BP") + tag;
    return r;
}

void require(const db::WriteResult &r, const char *what) {
    if (!r.isDone())
        throw db::DbError(-1, u(what) + u("：") + r.reason);
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s sqlite:FILE|pg:HOST:PORT/DATABASE [SIZE_MB]\n", argv[0]);
        return 2;
    }
    const int mb = argc > 2 ? std::atoi(argv[2]) : 200;
    try {
        const db::Db db = bench::connect(QString::fromLocal8Bit(argv[1]));
        if (!bench::hasTable(db, u("合同信息附件")))
            db::applySchema(db);
        const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
        const core::ActingUser user = prepare(db, tag);
        QTemporaryDir dir;
        const QString in = dir.filePath(u("资料.pdf"));
        bench::writePatternFile(in, mb);
        std::printf("%s, a file of %d MB, resident before: %.1f MB\n", db.dialect().isPostgres() ? "PostgreSQL" : "SQLite",
                    mb, double(bench::statusKb("VmRSS:")) / 1024.0);

        const contracts::reg::Contract contract = *contracts::reg::loadContractByNumber(db, u("BR") + tag);
        bench::reportPeak("添加资料", bench::measurePeak([&] {
                              require(contracts::reg::addAttachment(db, user, *contract.image, in), "添加资料未能保存");
                          }),
                          mb);
        contracts::SavedContract saved;
        bench::reportPeak("建档文档", bench::measurePeak([&] {
                              require(contracts::fileContract(db, user, filing(tag), {{in, false}}, saved),
                                      "建档的电子文档未能保存");
                          }),
                          mb);
        bench::reportPeak("合同附件", bench::measurePeak([&] {
                              require(contracts::attachments::upload(db, user, {0, u("BR") + tag, u("资料"), u("pdf"), {}}, in),
                                      "合同附件未能上传");
                          }),
                          mb);
        const qint64 stored =
            db.scalar(u("SELECT SUM(length(附件)) FROM 合同信息附件 WHERE 合同编号 IN (?, ?)"), {u("BR") + tag, u("BF") + tag})
                .toLongLong() +
            db.scalar(u("SELECT SUM(length(附件)) FROM 合同附件 WHERE 合同编号 = ?"), {u("BR") + tag}).toLongLong();
        const bool whole = stored == 3LL * mb * 1024 * 1024;
        std::printf("stored: %lld bytes in three rows (%s)\n", stored, whole ? "whole" : "NOT WHOLE");
        return whole ? 0 : 1;
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}
