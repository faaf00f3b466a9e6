#include "CirculationFixture.h"
#include "contracts/ContractAttachments.h"
#include "contracts/ContractAttachmentsWindow.h"
#include "contracts/ContractNumberWindows.h"
#include "contracts/CountersignInTrayWindow.h"
#include "contracts/ContractsWindows.h"
#include "core/ActingUser.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"
#include "support/FailingWrite.h"
#include "support/LogIn.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace circ {
namespace {

namespace ca = contracts::attachments;

class AttachmentsTest : public CirculationTest {
protected:
    // Each holds his post as assigned to it: 张三 logs in at P1.
    void SetUp() override {
        CirculationTest::SetUp();
        clearTables({s("岗位员工new")});
        test::OrgBuilder org(db());
        for (const auto &[employee, post] : {std::pair{"E1", "P1"}, {"E2", "P2"}, {"E3", "P3"}, {"E1", "P4"}})
            org.assign(s(employee), s(post), true);
        test::startSessionAs(db(), s("E1"), s("x"), s("D1"), s("P1"));
    }
    void TearDown() override {
        CirculationTest::TearDown();
        core::endSession();
    }
    static const core::ActingUser &me() { return core::actingUser(); }
    static core::ActingUser as(const char *employee, const char *dept, const char *post) {
        return test::logIn(db(), s(employee), s("x"), s(dept), s(post));
    }
    static ca::Attachment newAttachment(const char *number, const char *name, const char *type) {
        return {0, s(number), s(name), s(type), {}};
    }
    QTemporaryDir dir;
    QString file(const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(s(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The menu's window, for the contract the user names when asked, shown;
    // none when it refuses to open.
    static frm合同附件处理 *openFromMenu(dlg::DialogScript &script, const char *number) {
        script.answerText(s(number));
        auto *w = dynamic_cast<frm合同附件处理 *>(windows::open(contracts::askingForNumber(s("frm合同附件处理"))));
        if (w) {
            w->Show(vbModeless);
            w->fireActivate();
        }
        return w;
    }
    // Fills the upload boxes: a file of `bytes`, the attachment's name and type.
    void typeUpload(frm合同附件处理 *w, const char *fileName, const QByteArray &bytes, const char *name, const char *type) {
        w->Text1->setText(file(fileName, bytes));
        w->Text2->setText(s(name));
        w->Combo1->setText(s(type));
    }
    static QByteArray pattern(int size) {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char((i * 7 + 3) % 256);
        return b;
    }
};

TEST_F(AttachmentsTest, FilesComeBackByteForByteWithTheirProgress) {
    struct Case {
        int size, max;
        std::vector<int> values;
    };
    addContract("HT1");
    const Case cases[] = {{4096, 3, {2, 3}}, {5000, 3, {1, 2, 3}}, {100, 1, {1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = pattern(c.size);
        int max = 0;
        std::vector<int> values;
        const auto r = ca::upload(db(), me(), newAttachment("HT1", "说明", "bin"), file("a.bin", bytes),
                                  {[&](int m) { max = m; }, [&](int v) { values.push_back(v); }});
        ASSERT_TRUE(r.isDone());
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(values, c.values);
        const QString out = ca::writeOut(db(), r.value.toLongLong());
        ASSERT_FALSE(out.isEmpty());
        QFile back(out);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), bytes);
    }
    EXPECT_EQ(ca::list(db(), s("HT1")).size(), 3u);
    // What the system says of a file it cannot open is said in Chinese.
    const QString missing = dir.filePath(s("missing"));
    const auto gone = ca::upload(db(), me(), newAttachment("HT1", "x", "y"), missing);
    EXPECT_EQ(gone.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(gone.reason, s("无法打开文件“%1”：文件或文件夹不存在").arg(missing));
}

// An empty file is stored as an empty attachment, listed and written out
// empty; one beyond the limit is refused before a byte is read or a row
// written, the limit said in the refusal.
TEST_F(AttachmentsTest, EmptyFilesAreStoredAndOversizedOnesRefusedBeforeTheyAreRead) {
    addContract("HT1");
    const QString big = file("big.bin", "x");
    ASSERT_TRUE(QFile::resize(big, core::kLargeObjectLimit + 1));  // sparse: nothing to read in it
    bool started = false;
    const ca::Progress progress{[&](int) { started = true; }, {}};
    const auto tooLarge = ca::upload(db(), me(), newAttachment("HT1", "大", "bin"), big, progress);
    EXPECT_EQ(tooLarge.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(tooLarge.reason.contains(s("200 MB"))) << tooLarge.reason.toStdString();
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同附件"), 0);
    const auto empty = ca::upload(db(), me(), newAttachment("HT1", "空", "txt"), file("empty.txt", {}), progress);
    ASSERT_TRUE(empty.isDone()) << empty.reason.toStdString();
    EXPECT_FALSE(started);
    EXPECT_EQ(drive::column("SELECT 文件名 FROM 合同附件 WHERE 合同编号 = 'HT1'"), QStringList{s("空")});
    const QString out = ca::writeOut(db(), empty.value.toLongLong());
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(QFileInfo(out).size(), 0);
}

TEST_F(AttachmentsTest, OnlyAGrantedUserAttachesAndOnlyToAContractThatExists) {
    addContract("HT1");
    const QString path = file("a.txt", "abc");
    using Kind = db::WriteResult::Kind;
    const auto upload = [&](const char *number, const core::ActingUser &who) {
        return ca::upload(db(), who, newAttachment(number, "a", "txt"), path);
    };
    const QString noRight = s("您现在的岗位没有“合同附件处理”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权");
    EXPECT_EQ(upload("HT1", as("E2", "D1", "P2")).reason, noRight);
    EXPECT_EQ(upload("GONE", me()).kind, Kind::Gone);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同附件"), 0);
    const auto stored = upload("HT1", me());
    ASSERT_TRUE(stored.isDone());
    EXPECT_EQ(db().scalar(s("SELECT CzyDH FROM 合同附件")).toString(), s("E1"));
    const ca::Attachment listed = ca::list(db(), s("HT1")).front();
    EXPECT_EQ(ca::remove(db(), as("E3", "D2", "P3"), *listed.image).reason, noRight);
    // P1 given to 李四 after 张三 logged in: 张三 no longer acts there.
    const core::ActingUser before = me();
    db().exec(s("UPDATE 岗位信息new SET 工号 = 'E2' WHERE 岗位代号 = 'P1'"));
    EXPECT_EQ(ca::remove(db(), before, *listed.image).kind, Kind::Refused);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同附件"), 1);
    db().exec(s("UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P1'"));
    EXPECT_TRUE(ca::remove(db(), me(), *listed.image).isDone());
}

// The row is stored first and the file written into it by its key, in one
// transaction: a failure writing the file leaves no row.
TEST_F(AttachmentsTest, TheFileGoesIntoItsStoredRowOrNothingIsStored) {
    addContract("HT1");
    {
        test::FailingWrite failing(s("合同附件"), s("UPDATE"), s("1 = 1"));
        EXPECT_THROW(ca::upload(db(), me(), newAttachment("HT1", "a", "bin"), file("a.bin", pattern(5000))),
                     db::DbError);
    }
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同附件"), 0);
    const auto r = ca::upload(db(), me(), newAttachment("HT1", "a", "bin"), file("a.bin", pattern(5000)));
    ASSERT_TRUE(r.isDone());
    EXPECT_EQ(db().scalar(s("SELECT 附件 FROM 合同附件 WHERE ID = ?"), {r.value}).toByteArray(), pattern(5000));
}

TEST_F(AttachmentsTest, AHostileNameIsWrittenInsideTheOutgoingFolderOnly) {
    addContract("HT1");
    const auto r = ca::upload(db(), me(), newAttachment("HT1", "../../evil", "sh"), file("a.txt", "x"));
    ASSERT_TRUE(r.isDone());
    const QString out = ca::writeOut(db(), r.value.toLongLong());
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(QFileInfo(out).fileName(), s("evil.sh"));
    EXPECT_FALSE(out.contains(s("..")));
}

TEST_F(AttachmentsTest, WindowUploadsDeletesAndOpensReadOnlyFromTheInTray) {
    dlg::DialogScript script;
    script.answer(dlg::vbOK).answer(dlg::vbOK).answer(dlg::vbYes);
    addContract("HT1");
    auto *w = contracts::contractAttachments(s("HT1"), s("HT1名称"), false);
    w->Show(vbModeless);
    w->fireActivate();
    drive::click(w->Command2);
    EXPECT_EQ(script.lastText(), s("请输入文件路径！"));
    typeUpload(w, "plan.v2.txt", pattern(10), "plan", "v2.txt");
    drive::click(w->Command2);
    EXPECT_EQ(script.lastText(), s("文件上传成功！"));
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 3), s("v2.txt"));
    drive::click(w->Command3);  // the last row listed, without a click
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_TRUE(ca::list(db(), s("HT1")).empty());
    w->Unload();

    // The in-tray opens it for reading: no upload, no delete.
    contracts::registerContractsWindows();
    addContract("HT2");
    ASSERT_TRUE(submit("HT2", {step("D1", "P1")}, cc::Mode::Parallel).isDone());
    core::logon().LogonUserId = s("E1");
    auto *tray = form<frm合同流转信息>();
    tray->Show(vbModeless);
    bool readOnly = false;
    QTimer::singleShot(0, [&readOnly] {
        auto *a = form<frm合同附件处理>();
        readOnly = a->number() == s("HT2") && !a->Command2->isVisibleTo(a) && !a->Command3->isVisibleTo(a);
        a->Unload();
    });
    drive::click(tray->Command6);
    EXPECT_TRUE(readOnly);
}

// The row an upload lists is the attachment as the upload stored it: a
// rename by another workstation landing just after the upload's COMMIT is
// not taken for it, so deleting the row is refused and the renamed file
// stays.
TEST_F(AttachmentsTest, AnUploadListsItsRowAsStoredNotAsChangedAfterItsCommit) {
    dlg::DialogScript script;
    addContract("HT1");
    auto *w = contracts::contractAttachments(s("HT1"), s("HT1名称"), false);
    w->Show(vbModeless);
    w->fireActivate();
    typeUpload(w, "plan.txt", pattern(10), "plan", "txt");
    const db::Db other = database()->openSecond(s("attachment-after-commit"));
    {
        test::AfterNextCommit after([&] { other.exec(s("UPDATE 合同附件 SET 文件名 = '他处改名'")); });
        drive::click(w->Command2);
        ASSERT_EQ(after.ran(), 1);
    }
    ASSERT_EQ(script.lastText(), s("文件上传成功！"));
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 2), s("plan"));
    script.answer(dlg::vbYes);
    drive::click(w->Command3);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 文件名 FROM 合同附件"), QStringList{s("他处改名")});
}

// The window as the menu opens it takes any contract by its number; an
// upload or a delete is refused, inside its write, for a voided contract and
// for one of a department outside the user's reach, as the contract's other
// writes are. Nothing is stored or deleted, and the grid keeps the
// attachment listed.
TEST_F(AttachmentsTest, TheMenuWindowRefusesAVoidedContractOrOneOutOfReach) {
    contracts::registerContractsWindows();
    const struct {
        const char *number;
        std::function<void()> change;
        QString told;
    } cases[] = {
        {"HV", [] { db().exec(s("UPDATE 合同信息 SET 合同状态 = '已作废' WHERE 合同编号 = 'HV'")); },
         s("该合同已作废，不能上传或删除合同附件")},
        {"HO", [] { db().exec(s("UPDATE 合同信息 SET 对应部门 = 'D2' WHERE 合同编号 = 'HO'")); },
         s("部门“财务处”的业务不在您的岗位的办理范围内，不能办理。请以该部门的岗位重新登录，或请系统管理员设置您的岗位的办理范围")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        addContract(c.number);
        ASSERT_TRUE(ca::upload(db(), me(), newAttachment(c.number, "正本", "doc"), file("a.doc", "abc")).isDone());
        c.change();

        dlg::DialogScript script;
        auto *w = openFromMenu(script, c.number);
        ASSERT_NE(w, nullptr) << script.lastText().toStdString();
        ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);

        typeUpload(w, "b.txt", "xyz", "补充", "txt");
        drive::click(w->Command2);
        EXPECT_EQ(script.lastText(), c.told);
        script.answer(dlg::vbYes);
        drive::click(w->Command3);  // the row listed last
        EXPECT_EQ(script.lastText(), c.told);
        EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);
        EXPECT_EQ(drive::column("SELECT 文件名 FROM 合同附件 WHERE 合同编号 = ?", {s(c.number)}), QStringList{s("正本")});
        w->Unload();
    }
}

// The documents of a countersign and of a performance are attached while
// they run: the menu's window uploads and deletes for a contract in every
// state but voided.
TEST_F(AttachmentsTest, TheMenuWindowAttachesToAContractInEveryStateButVoided) {
    contracts::registerContractsWindows();
    const struct {
        const char *number;
        std::function<void()> change;
    } cases[] = {
        {"HC", [] { ASSERT_TRUE(submit("HC", {step("D1", "P1")}, cc::Mode::Parallel).isDone()); }},
        {"HS",
         [] {
             db().exec(s("UPDATE 合同信息 SET 提交日期 = '2026-01-05', 流转结束日期 = '2026-01-06', 流转通过 = 1,"
                         " 合同签订日期 = '2026-01-07' WHERE 合同编号 = 'HS'"));
         }},
        {"HF", [] { db().exec(s("UPDATE 合同信息 SET 合同状态 = '履行中', 合同生效日期 = '2026-01-08' WHERE 合同编号 = 'HF'")); }},
        {"HE", [] { db().exec(s("UPDATE 合同信息 SET 合同状态 = '已中止' WHERE 合同编号 = 'HE'")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        addContract(c.number);
        c.change();
        dlg::DialogScript script;
        auto *w = openFromMenu(script, c.number);
        ASSERT_NE(w, nullptr) << script.lastText().toStdString();
        typeUpload(w, "b.txt", "xyz", "会签意见", "txt");
        drive::click(w->Command2);
        EXPECT_EQ(script.lastText(), s("文件上传成功！"));
        EXPECT_EQ(drive::column("SELECT 文件名 FROM 合同附件 WHERE 合同编号 = ?", {s(c.number)}), QStringList{s("会签意见")});
        script.answer(dlg::vbYes);
        drive::click(w->Command3);
        EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同附件 WHERE 合同编号 = ?", {s(c.number)}), 0);
        w->Unload();
    }
}

TEST_F(AttachmentsTest, TheInTrayAsksBeforeAnUploadTypedFromTheMenuIsThrownAway) {
    contracts::registerContractsWindows();
    addContract("HT1");
    addContract("HT2");
    ASSERT_TRUE(submit("HT2", {step("D1", "P1")}, cc::Mode::Parallel).isDone());
    auto *menu = contracts::contractAttachments(s("HT1"), s("HT1名称"), false);
    menu->Show(vbModeless);
    menu->fireActivate();
    drive::type(menu->Text1, file("typed.txt", "x"));
    drive::type(menu->Text2, s("typed"));

    dlg::DialogScript script;
    script.answer(dlg::vbNo);
    auto *tray = form<frm合同流转信息>();
    tray->Show(vbModeless);
    // Should the in-tray's window come up anyway, it is closed again.
    QTimer closeModal;
    closeModal.setSingleShot(true);
    QObject::connect(&closeModal, &QTimer::timeout, [] {
        if (isFormLoaded<frm合同附件处理>() && form<frm合同附件处理>()->isModalShown())
            form<frm合同附件处理>()->Unload();
    });
    closeModal.start(0);
    drive::click(tray->Command6);
    ASSERT_EQ(script.texts(), QStringList{s("合同HT1的附件的修改尚未保存，要放弃这些修改吗？")});
    ASSERT_TRUE(isFormLoaded<frm合同附件处理>());
    EXPECT_EQ(form<frm合同附件处理>()->number(), s("HT1"));
    EXPECT_EQ(form<frm合同附件处理>()->Text2->text(), s("typed"));
}

}  // namespace
}  // namespace circ

#include "contracts/ContractRegisterData.h"

namespace circ {
namespace {

TEST_F(AttachmentsTest, ADeletedContractTakesItsAttachmentsAndPathAlong) {
    addContract("HT9");
    const qint64 id = db().scalar(s("SELECT ID FROM 合同信息 WHERE 合同编号 = 'HT9'")).toLongLong();
    ASSERT_TRUE(ca::upload(db(), me(), newAttachment("HT9", "a", "txt"), file("a.txt", "abc")).isDone());
    db().exec(s("INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号) VALUES ('HT9', 'D1', 'P1')"));
    // 张三 keeps the register of his department too.
    test::OrgBuilder(db()).privilege(s("GC"), s("frm合同管理"), true);
    ASSERT_TRUE(contracts::reg::deleteContract(db(), me(), *contracts::reg::loadContract(db(), id)->image).isDone());
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同附件 WHERE 合同编号 = 'HT9'"), 0);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同实际流转路径设置 WHERE 合同编号 = 'HT9'"), 0);
}

}  // namespace
}  // namespace circ
