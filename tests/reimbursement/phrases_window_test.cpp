// The common phrases window: a user's own phrases listed in the order of
// entry, added, changed and deleted with quotes intact, 确定 right after
// opening adding what was typed instead of overwriting the last phrase, and
// 删除 right after opening asking about the current (last) phrase.
#include "ApprovalFixture.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/PhrasesWindow.h"
#include "reimbursement/SignIn.h"
#include "support/AfterCommit.h"
#include "support/AnotherUser.h"
#include "support/FailingWrite.h"
#include "support/FullDisk.h"
#include "support/GridMoves.h"
#include "support/OrgBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

using namespace approval_test;
using drive::click;
using drive::clickCell;
using W = frm常用审批用语设置;

namespace {

class PhrasesWindow : public ApprovalDbTest {
protected:
    void SetUp() override {
        clearApprovalTables();
        test::OrgBuilder org(d());
        org.department(s("D1"), s("财务处"));
        org.employee(s("1001"), s("张一"), s("x"));
        org.post(s("P1"), s("审批岗"), s("D1"), s("1001"));
        reimbursement_test::sessionOf(d(), s("1001"), s("P1"), {reimbursement::kPhrasesRight.control});
        d().exec(s("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES ('1001', '同意'), ('2002', '别人的'), "
                   "('1001', '请补齐发票')"));
    }
    void TearDown() override { drive::unloadAll(); }

    static W *openWindow() {
        W *w = form<W>();
        w->Show();
        QApplication::processEvents();
        return w;
    }

    static void type(W *w, const QString &text) {
        w->Text1->setFocus();
        w->Text1->selectAll();
        QTest::keyClick(w->Text1, Qt::Key_Backspace);
        drive::keys(w->Text1, text);
    }

    // Types at the end of the box, after what it shows.
    static void append(W *w, const QString &text) {
        w->Text1->setFocus();
        w->Text1->moveCursor(QTextCursor::End);
        drive::keys(w->Text1, text);
    }

    static QStringList stored() { return drive::column("SELECT 关联信息 FROM 个性化设置 WHERE 员工编号 = '1001' ORDER BY ID"); }

    static QStringList listed(W *w) {
        QStringList out;
        for (int r = 1; r < w->MSFlexGrid1->Rows(); ++r)
            out << w->MSFlexGrid1->TextMatrix(r, W::colNo) + QLatin1Char(':') + w->MSFlexGrid1->TextMatrix(r, W::colPhrase);
        return out;
    }
};

TEST_F(PhrasesWindow, PhrasesAreAddedChangedAndDeletedExactlyAsTyped) {
    dlg::DialogScript script;
    W *w = openWindow();
    EXPECT_EQ(listed(w), (QStringList{s("1:同意"), s("2:请补齐发票")}));
    EXPECT_EQ(w->Command1->text(), s("新增"));

    // Typed right after opening, with no row chosen: a new phrase, the last
    // one stays as it was.
    type(w, s("it's \"ok\""));
    click(w->Command2);
    EXPECT_EQ(stored(), (QStringList{s("同意"), s("请补齐发票"), s("it's \"ok\"")}));
    EXPECT_EQ(listed(w).last(), s("3:it's \"ok\""));

    // A chosen row is changed.
    clickCell(w->MSFlexGrid1, 1, W::colPhrase);
    EXPECT_EQ(w->Text1->toPlainText(), s("同意"));
    type(w, s("同意'报销'; --"));
    click(w->Command2);
    EXPECT_EQ(stored(), (QStringList{s("同意'报销'; --"), s("请补齐发票"), s("it's \"ok\"")}));

    // 新增 → 确定 adds; the new row can be deleted at once.
    click(w->Command1);
    EXPECT_EQ(w->Command1->text(), s("取消"));
    EXPECT_FALSE(w->Command3->isEnabled());
    type(w, s("待定"));
    click(w->Command2);
    EXPECT_EQ(w->Command1->text(), s("新增"));
    EXPECT_EQ(listed(w).last(), s("4:待定"));
    click(w->Command3);
    EXPECT_EQ(script.lastText(), s("确认要删除 待定 ?"));
    EXPECT_EQ(stored(), (QStringList{s("同意'报销'; --"), s("请补齐发票"), s("it's \"ok\"")}));

    // Deleting the first renumbers the rest.
    clickCell(w->MSFlexGrid1, 1, W::colPhrase);
    click(w->Command3);
    EXPECT_EQ(listed(w), (QStringList{s("1:请补齐发票"), s("2:it's \"ok\"")}));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 个性化设置 WHERE 员工编号 = '2002'"), 1);
}

TEST_F(PhrasesWindow, DeletingWithoutAChosenRowAsksAboutTheCurrentPhraseAndTheLastDeletionLeavesAddMode) {
    dlg::DialogScript script;
    W *w = openWindow();
    click(w->Command2);
    EXPECT_EQ(script.lastText(), s("请先在列表中选择要修改的常用语，或点击“新增”"));
    // After listing the current row is the last phrase: 删除 asks about it.
    script.answer(dlg::vbNo);
    click(w->Command3);
    EXPECT_EQ(script.lastText(), s("确认要删除 请补齐发票 ?"));
    EXPECT_EQ(stored(), (QStringList{s("同意"), s("请补齐发票")}));
    script.answer(dlg::vbYes);
    click(w->Command3);
    EXPECT_EQ(script.lastText(), s("确认要删除 请补齐发票 ?"));
    EXPECT_EQ(stored(), QStringList{s("同意")});
    EXPECT_EQ(listed(w), QStringList{s("1:同意")});

    click(w->Command3);  // the one left is current
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w->Command1->text(), s("取消"));  // add mode
    click(w->Command1);                          // 取消 with an empty list does nothing
    EXPECT_EQ(w->Command1->text(), s("取消"));
}

// The box holds the phrase it was filled from, as read: a list read again
// (an activation, a reload after a refused delete) never makes 确定 add what
// it shows as a new phrase, nor store it over another workstation's change
// of that phrase: 确定 is refused, or the box shows the phrase as stored
// before it.
TEST_F(PhrasesWindow, TheBoxKeepsItsPhraseOverAListReadAgainAndMeetsAChangeMadeMeanwhile) {
    const struct {
        const char *what;
        std::function<void(W *, const db::Db &)> readAgain;
    } refreshes[] = {
        {"activation", [](W *w, const db::Db &) { w->fireActivate(); }},
        {"a refused delete of the current row",
         [](W *w, const db::Db &other) {
             other.exec(s("UPDATE 个性化设置 SET 关联信息 = '另一工作站的第二句' WHERE 关联信息 = '请补齐发票'"));
             w->MSFlexGrid1->setFocus();
             QTest::keyClick(w->MSFlexGrid1, Qt::Key_Down);
             click(w->Command3);
         }},
    };
    const db::Db other = database()->openSecond(s("phrases-other"));
    for (const auto &r : refreshes) {
        d().exec(s("DELETE FROM 个性化设置"));
        d().exec(s("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES ('1001', '同意'), ('1001', '请补齐发票')"));
        dlg::DialogScript script;
        W *w = openWindow();
        clickCell(w->MSFlexGrid1, 1, W::colPhrase);
        append(w, s("，请报销"));
        other.exec(s("UPDATE 个性化设置 SET 关联信息 = '另一工作站的用语' WHERE 关联信息 = '同意'"));
        r.readAgain(w, other);
        click(w->Command2);
        EXPECT_EQ(stored().value(0), s("另一工作站的用语")) << r.what;
        EXPECT_EQ(stored().size(), 2) << r.what;
        EXPECT_EQ(w->Text1->toPlainText(), s("另一工作站的用语")) << r.what;
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除"))) << r.what;
        drive::unloadAll();
    }
}

// A save the database's disk has no room for, or one into a SQLite file
// this user may not write, is told as the log-in tells it: what stands in
// the way and what to do, in Chinese, not the database's own words; nothing
// is stored and the list stays as it was. SQLite's disk is filled under the
// shared connection (opened again on it); the PostgreSQL server's full disk
// is the error it gives then.
TEST_F(PhrasesWindow, ASaveTheDatabaseCannotTakeIsToldAsTheLogInTellsIt) {
    const db::ConnectionSettings settings = database()->settings();
    const QString file = QDir::toNativeSeparators(settings.database);
    struct Case {
        const char *what;
        bool sqlite;
        QString told;
        std::function<void(const std::function<void()> &save)> on;
    };
    const Case cases[] = {
        {"a full disk", true,
         s("数据库文件 %1 所在的磁盘已满，操作未能完成，数据库未作改动：请管理员为该磁盘腾出空间后再试。").arg(file),
         [&](const std::function<void()> &save) {
             // The log emptied, then a disk with room only for the -shm file
             // SQLite makes when it is not there.
             db::Db::shared().exec(s("PRAGMA wal_checkpoint(TRUNCATE)"));
             db::Db::close();
             {
                 const test::FullDisk disk(QFileInfo::exists(settings.database + s("-shm")) ? 0 : 32768);
                 db::Db::open(settings);
                 save();
                 EXPECT_GT(disk.refusals(), 0);
                 db::Db::close();
             }
             db::Db::open(settings);
         }},
        {"a file he may not write", true,
         s("本用户不能写入数据库文件 %1 或它所在的文件夹，操作未能完成，数据库未作改动：请管理员让本工作站的用户能写入该文件和它所在的文件夹。")
             .arg(file),
         [&](const std::function<void()> &save) {
             const QString folder = QFileInfo(settings.database).absolutePath();
             const QFile::Permissions was = QFile::permissions(settings.database), folderWas = QFile::permissions(folder);
             ASSERT_TRUE(QFile::setPermissions(folder, folderWas | QFile::ReadOther | QFile::ExeOther));
             ASSERT_TRUE(QFile::setPermissions(settings.database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
             // Another workstation keeps the -wal and -shm there: SQLite
             // opens the file for reading only.
             const db::Db other = database()->openSecond(s("phrases-other"));
             other.scalar(s("SELECT COUNT(*) FROM 个性化设置"));
             db::Db::close();
             {
                 const test::AsAnotherUser nobody;
                 db::Db::open(settings);
             }
             save();
             db::Db::close();
             db::Db::close(s("phrases-other"));
             QFile::setPermissions(settings.database, was);
             QFile::setPermissions(folder, folderWas);
             db::Db::open(settings);
         }},
        {"the server's full disk", false,
         s("数据库 %1 所在服务器的磁盘已满，操作未能完成，数据库未作改动：请管理员在数据库服务器的磁盘上腾出空间后再试。")
             .arg(settings.database),
         [](const std::function<void()> &save) {
             const test::FailingWrite full(s("个性化设置"), s("INSERT"), s("1 = 1"), s("53100"));
             save();
         }},
    };
    for (const Case &c : cases) {
        if (c.sqlite == test::usingPostgres())
            continue;
        SCOPED_TRACE(c.what);
        W *w = openWindow();
        dlg::DialogScript script;
        c.on([&] {
            type(w, s("补充材料"));
            click(w->Command2);
        });
        EXPECT_EQ(script.texts(), QStringList{c.told});
        EXPECT_EQ(script.last()->title, s("系统提示"));
        EXPECT_EQ(stored(), (QStringList{s("同意"), s("请补齐发票")}));
        EXPECT_EQ(listed(w), (QStringList{s("1:同意"), s("2:请补齐发票")}));
        drive::unloadAll();
    }
}

// After its own change the window reads the list again values and images
// together: a phrase another workstation changed meanwhile is shown as it
// is stored, and a change of it builds on that.
TEST_F(PhrasesWindow, AfterItsOwnChangeEveryPhraseIsShownAsStored) {
    const db::Db other = database()->openSecond(s("phrases-other"));
    dlg::DialogScript script;
    W *w = openWindow();
    clickCell(w->MSFlexGrid1, 1, W::colPhrase);
    append(w, s("，请报销"));
    other.exec(s("UPDATE 个性化设置 SET 关联信息 = '另一工作站的用语' WHERE 关联信息 = '请补齐发票'"));
    click(w->Command2);
    EXPECT_EQ(listed(w), (QStringList{s("1:同意，请报销"), s("2:另一工作站的用语")}));
    clickCell(w->MSFlexGrid1, 2, W::colPhrase);
    EXPECT_EQ(w->Text1->toPlainText(), s("另一工作站的用语"));
    append(w, s("！"));
    click(w->Command2);
    EXPECT_EQ(stored(), (QStringList{s("同意，请报销"), s("另一工作站的用语！")}));
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
}

}  // namespace

// Another workstation's change that lands right after the window's own save
// is not taken for the window's: 确定 again with nothing typed meets it and
// keeps it.
TEST_F(PhrasesWindow, AChangeLandingJustAfterOwnSaveIsNotWrittenOver) {
    const db::Db other = database()->openSecond(s("phrases-after-commit"));
    dlg::DialogScript script;
    W *w = openWindow();
    clickCell(w->MSFlexGrid1, 1, W::colPhrase);
    append(w, s("，请报销"));
    {
        test::AfterNextCommit elsewhere(
            [&] { other.exec(s("UPDATE 个性化设置 SET 关联信息 = '另一工作站的用语' WHERE 关联信息 = '同意，请报销'")); });
        click(w->Command2);
        ASSERT_EQ(elsewhere.ran(), 1);
    }
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    click(w->Command2);
    EXPECT_EQ(stored(), (QStringList{s("另一工作站的用语"), s("请补齐发票")}));
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(w->Text1->toPlainText(), s("另一工作站的用语"));
}

// 新增 and then 取消 goes back to what the box held: nothing, right after
// opening, so what is typed next is a new phrase, never a change of the
// list's current (last) one.
TEST_F(PhrasesWindow, AddThenCancelLeavesNoPhraseChosen) {
    dlg::DialogScript script;
    W *w = openWindow();
    click(w->Command1);
    click(w->Command1);
    EXPECT_FALSE(w->isAdding());
    EXPECT_TRUE(w->Text1->toPlainText().isEmpty());
    type(w, s("新的一句"));
    click(w->Command2);
    EXPECT_EQ(stored(), (QStringList{s("同意"), s("请补齐发票"), s("新的一句")}));

    // With a row chosen, 取消 shows that row's phrase again.
    clickCell(w->MSFlexGrid1, 1, W::colPhrase);
    click(w->Command1);
    type(w, s("草稿"));
    click(w->Command1);
    EXPECT_EQ(w->Text1->toPlainText(), s("同意"));
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
}

namespace {

// The box writes the phrase it was filled from: the list's current row
// moved by a press released outside the list or by an arrow key, with no
// click, leaves the typing on that phrase and the other row as it was.
TEST_F(PhrasesWindow, TheBoxWritesItsOwnPhraseWhateverTheListsRowBecame) {
    const struct {
        const char *how;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"press released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, W::colPhrase); }},
        {"arrow", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.how);
        d().exec(s("DELETE FROM 个性化设置"));
        d().exec(s("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES ('1001', '同意'), ('1001', '请补齐发票')"));
        dlg::DialogScript script;
        W *w = openWindow();
        clickCell(w->MSFlexGrid1, 1, W::colPhrase);
        append(w, s("，请报销"));
        m.move(w->MSFlexGrid1);
        ASSERT_EQ(w->MSFlexGrid1->Row(), 2);
        click(w->Command2);
        EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        EXPECT_EQ(stored(), (QStringList{s("同意，请报销"), s("请补齐发票")}));
        drive::unloadAll();
    }
}

// After "changed meanwhile" a second 确定 with nothing typed writes nothing
// of what the box showed before: the phrase stays as the other workstation
// stored it, changed or deleted.
TEST_F(PhrasesWindow, ASecond确定AfterARefusalWritesNothingOfTheOldPhrase) {
    const struct {
        const char *what;
        const char *elsewhere;
        QStringList stored;
    } cases[] = {
        {"changed", "UPDATE 个性化设置 SET 关联信息 = '另一工作站的用语' WHERE 关联信息 = '同意'",
         {s("另一工作站的用语"), s("请补齐发票")}},
        {"deleted", "DELETE FROM 个性化设置 WHERE 关联信息 = '同意'", {s("请补齐发票")}},
    };
    const db::Db other = database()->openSecond(s("phrases-second-click"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        d().exec(s("DELETE FROM 个性化设置"));
        d().exec(s("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES ('1001', '同意'), ('1001', '请补齐发票')"));
        dlg::DialogScript script;
        W *w = openWindow();
        clickCell(w->MSFlexGrid1, 1, W::colPhrase);
        append(w, s("，请报销"));
        other.exec(s(c.elsewhere));
        click(w->Command2);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        click(w->Command2);
        EXPECT_EQ(stored(), c.stored);
        drive::unloadAll();
    }
}

}  // namespace
