#include "CirculationFixture.h"
#include "contracts/ContractActing.h"
#include "contracts/ContractTypes.h"
#include "core/ActingUser.h"
#include "support/LogIn.h"

namespace circ {
namespace {

namespace ct = contracts::types;

// 张三 keeps the contract types at P1, logged in there.
class TypesTest : public CirculationTest {
protected:
    void SetUp() override {
        CirculationTest::SetUp();
        // The posts' holders keep their assignments: a step at a post whose
        // holder has none could not be answered.
        test::OrgBuilder org(db());
        org.privilege(s("GC"), contracts::kTypesRight.control, true);
        test::startSessionAs(db(), s("E1"), s("x"), s("D1"), s("P1"));
    }
    void TearDown() override {
        CirculationTest::TearDown();
        core::endSession();
    }
    static const core::ActingUser &me() { return core::actingUser(); }
};

class ContractTypesTest : public TypesTest {
protected:
    // A type and a step as the window reads them.
    static db::Image<ct::ContractTypeRecord> typeById(qint64 id) {
        for (const ct::TypeRow &t : ct::listTypes(db()))
            if (t.id == id)
                return *t.image;
        throw db::DbError(-1, s("类型不在列表中"));
    }
    static db::Image<ct::ContractTypeRecord> typeNamed(const char *code) {
        return typeById(db().scalar(s("SELECT ID FROM 合同类型 WHERE 合同类型编号 = ?"), {s(code)}).toLongLong());
    }
    static db::Image<ct::TypePathStep> stepById(qint64 id) {
        for (const ct::TypeRow &t : ct::listTypes(db()))
            for (const ct::TypeStep &st : ct::typePath(db(), t.code).steps)
                if (st.id == id)
                    return *st.image;
        throw db::DbError(-1, s("环节不在路径中"));
    }
    static db::ListImage<ct::TypePathStep> pathOf(const char *code) { return *ct::typePath(db(), s(code)).image; }
    // T1's path: P1, P2, P3, P4 numbered 1..4; returns their IDs.
    static std::vector<qint64> fourSteps() {
        std::vector<qint64> ids;
        for (const char *post : {"P1", "P2", "P3", "P4"}) {
            const auto r = ct::addTypeStep(db(), me(), typeNamed("T1"), step(post[1] <= '2' ? "D1" : "D2", post));
            EXPECT_TRUE(r.isDone());
            ids.push_back(r.value.toLongLong());
        }
        return ids;
    }
    static QStringList order(const char *type = "T1") {
        QStringList out;
        for (const ct::TypeStep &st : ct::typePath(db(), s(type)).steps)
            out << QString::number(st.order) + st.postText.left(2);
        return out;
    }
};

TEST_F(ContractTypesTest, StepsKeepOneNumberingThroughEdits) {
    struct Case {
        const char *name;
        std::function<void(const std::vector<qint64> &)> act;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"delete the second of four", [](auto &ids) { ASSERT_TRUE(ct::deleteTypeStep(db(), me(), typeNamed("T1"), pathOf("T1"), stepById(ids[1])).isDone()); },
         {s("1P1"), s("2P3"), s("3P4")}},
        {"move the first earlier writes nothing",
         [](auto &ids) { EXPECT_FALSE(ct::moveTypeStep(db(), me(), typeNamed("T1"), pathOf("T1"), stepById(ids[0]), -1).value.toBool()); },
         {s("1P1"), s("2P2"), s("3P3"), s("4P4")}},
        {"move the last later writes nothing",
         [](auto &ids) { EXPECT_FALSE(ct::moveTypeStep(db(), me(), typeNamed("T1"), pathOf("T1"), stepById(ids[3]), +1).value.toBool()); },
         {s("1P1"), s("2P2"), s("3P3"), s("4P4")}},
        {"move the last earlier", [](auto &ids) { EXPECT_TRUE(ct::moveTypeStep(db(), me(), typeNamed("T1"), pathOf("T1"), stepById(ids[3]), -1).value.toBool()); },
         {s("1P1"), s("2P2"), s("3P4"), s("4P3")}},
        {"move the first later", [](auto &ids) { EXPECT_TRUE(ct::moveTypeStep(db(), me(), typeNamed("T1"), pathOf("T1"), stepById(ids[0]), +1).value.toBool()); },
         {s("1P2"), s("2P1"), s("3P3"), s("4P4")}},
        {"a post already on the path is refused",
         [](auto &) { EXPECT_EQ(ct::addTypeStep(db(), me(), typeNamed("T1"), step("D1", "P2")).reason, ct::kPostInPath); },
         {s("1P1"), s("2P2"), s("3P3"), s("4P4")}},
        {"a post that does not exist is neither added nor put into a step",
         [](auto &ids) {
             db().exec(s("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号) VALUES ('P5', '新岗', 'D2', 'E3')"));
             db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号) VALUES ('E3', 'P5')"));
             EXPECT_EQ(ct::addTypeStep(db(), me(), typeNamed("T1"), step("D1", "PX")).reason, s("岗位 PX 不属于部门 D1，请重新选择"));
             EXPECT_EQ(ct::updateTypeStep(db(), me(), typeNamed("T1"), stepById(ids[0]), step("D1", "PX")).kind, db::WriteResult::Kind::Refused);
             EXPECT_TRUE(ct::updateTypeStep(db(), me(), typeNamed("T1"), stepById(ids[0]), step("D2", "P5", true)).isDone());
         },
         {s("1P5"), s("2P2"), s("3P3"), s("4P4")}},
        {"another department's post is refused",
         [](auto &ids) {
             EXPECT_EQ(ct::addTypeStep(db(), me(), typeNamed("T1"), step("D2", "P2")).reason, s("岗位 P2 不属于部门 D2，请重新选择"));
             EXPECT_EQ(ct::updateTypeStep(db(), me(), typeNamed("T1"), stepById(ids[3]), step("D1", "P4")).kind, db::WriteResult::Kind::Refused);
         },
         {s("1P1"), s("2P2"), s("3P3"), s("4P4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({s("合同类型流转路径设置")});
        db().exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P5'"));
        c.act(fourSteps());
        EXPECT_EQ(order(), c.expected);
    }
}

TEST_F(ContractTypesTest, ANewStepIsNumberedAfterAHiddenOne) {
    // A step whose post is gone is not listed but keeps its number.
    db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号)"
                " VALUES ('T1', 'D1', 'P1', 0, 1), ('T1', 'D1', 'PX', 0, 2)"));
    ASSERT_TRUE(ct::addTypeStep(db(), me(), typeNamed("T1"), step("D2", "P3")).isDone());
    EXPECT_EQ(order(), (QStringList{s("1P1"), s("3P3")}));
}

TEST_F(ContractTypesTest, TypesAreUniqueAndCarryTheirModeAndPathAlong) {
    ct::TypeEdit e{s("T9"), s("工程"), s("付款合同"), QString(), s("GC"), false};
    const auto made = ct::insertType(db(), me(), e);
    ASSERT_TRUE(made.isDone());
    const qint64 id = made.value.toLongLong();
    EXPECT_EQ(ct::insertType(db(), me(), {s(" T9 "), s("其他"), s("付款合同"), {}, {}, false}).reason, ct::kCodeTaken);
    EXPECT_EQ(ct::insertType(db(), me(), {s("T8"), s("采购"), s("付款合同"), {}, {}, false}).reason, ct::kNameTaken);
    ASSERT_TRUE(ct::addTypeStep(db(), me(), typeNamed("T9"), step("D1", "P1")).isDone());
    // Switching the type to parallel rewrites its path rows; the code stays.
    e.single = true;
    e.code = s("ZZ");
    ASSERT_TRUE(ct::updateType(db(), me(), typeById(id), e).isDone());
    EXPECT_EQ(drive::column("SELECT 合同类型编号 || ':' || 单级流转 FROM 合同类型流转路径设置"), QStringList{s("T9:1")});
    const auto types = ct::listTypes(db());
    EXPECT_EQ(types.back().code, s("T9"));
    EXPECT_TRUE(types.back().single);
    // In use: refused. Unused: deleted with its path, which a later type of
    // the same code does not inherit.
    addContract("HT1", "T9");
    EXPECT_EQ(ct::deleteType(db(), me(), typeById(id)).reason, ct::kTypeInUse);
    db().exec(s("DELETE FROM 合同信息"));
    ASSERT_TRUE(ct::deleteType(db(), me(), typeById(id)).isDone());
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = 'T9'"), 0);
    ASSERT_TRUE(ct::insertType(db(), me(), e).isDone());
    EXPECT_TRUE(ct::typePath(db(), s("T9")).steps.empty());
}

}  // namespace
}  // namespace circ

#include "contracts/ContractTypesWindow.h"
#include "core/SubjectPickerWindow.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"

#include <QApplication>
#include <QTimer>

namespace circ {
namespace {

class TypesWindowTest : public TypesTest {
protected:
    // The subjects the fixture's types name, for their saves.
    static void withSubjects() {
        clearTables({s("财务科目")});
        db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('501', '教育事业支出'), ('601', '事业收入')"));
    }
    // T2's path of two steps, P1 then P3, neither deciding.
    static void twoSteps() {
        db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                    " VALUES ('T2', 'D1', 'P1', 0, 1, 0), ('T2', 'D2', 'P3', 0, 2, 0)"));
    }
};

TEST_F(TypesWindowTest, ATypeAndItsPathAreEnteredAsAUserDoes) {
    db().exec(s("DELETE FROM 合同类型"));
    dlg::DialogScript script;
    script.answer(dlg::vbOK).answer(dlg::vbYes);
    auto *w = form<frm合同类型设置>();
    w->Show(vbModeless);
    // No type yet: the entry of a new one, the path frame closed.
    EXPECT_EQ(w->Command2->text(), s("取消新增"));
    EXPECT_FALSE(w->Frame2->isEnabled());
    drive::click(w->Command1);
    EXPECT_EQ(script.lastText(), s("合同类型编号不能为空！"));
    drive::type(w->Text1, s("T7"));
    drive::type(w->Text2, s("工程"));
    w->Combo1->setListIndex(1);
    drive::click(w->Command1);
    EXPECT_EQ(script.lastText(), s("你未设置对应科目，确认不设置对应科目？"));
    EXPECT_EQ(drive::column("SELECT 合同类型编号 || '/' || 合同类型 || '/' || 合同类别 || '/' || 对应科目 FROM 合同类型"),
              QStringList{s("T7/工程/付款合同/")});
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);
    drive::clickCell(w->MSFlexGrid1, 1, 1);
    ASSERT_TRUE(w->Frame2->isEnabled());
    EXPECT_EQ(w->Command6->text(), s("取消")) << "an empty path starts the entry of step 1";
    EXPECT_EQ(w->Text14->text(), s("1"));
    w->Command10->click();
    ASSERT_TRUE(w->TreeView1->isVisible());
    w->Text13->setText(s("D1 合同处"));
    ASSERT_EQ(w->Combo5->ListCount(), 2);
    w->Combo5->setListIndex(1);
    w->Check2->setValue(1);
    drive::click(w->Command9);
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 2);
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), s("P2 科长 [李四]"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 3), s("有"));
    drive::click(w->Command6);
    w->Text13->setText(s("D1 合同处"));
    w->Combo5->setListIndex(1);
    drive::click(w->Command9);
    EXPECT_EQ(script.lastText(), ct::kPostInPath);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同类型流转路径设置"), 1);
}

TEST_F(TypesWindowTest, TheSubjectIsPickedIntoTheTypeAndAConflictReadsTheListAgain) {
    withSubjects();
    dlg::DialogScript script;
    auto *w = form<frm合同类型设置>();
    w->Show(vbModeless);
    EXPECT_EQ(w->StatusBar1->PanelCount(), 2);  // the date and the time
    ASSERT_EQ(w->Text1->text(), s("T2"));
    QTimer::singleShot(0, [] {
        auto *p = dynamic_cast<frm会计科目浏览 *>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Tag, s("合同类型设置"));
        drive::clickNode(p->TreeView1, s("$501"));
        QTest::mouseClick(p->Command1, Qt::LeftButton);
    });
    drive::click(w->Command5);
    EXPECT_EQ(w->Text3->text(), s("501 教育事业支出"));
    drive::click(w->Command1);
    EXPECT_EQ(drive::column("SELECT 对应科目 FROM 合同类型 WHERE 合同类型编号 = 'T2'"), QStringList{s("501")});

    // Another workstation deletes the type shown: told, and the list shows
    // what is stored.
    database()->openSecond(s("types-second")).exec(s("DELETE FROM 合同类型 WHERE 合同类型编号 = 'T2'"));
    drive::type(w->Text2, s("服务二"));
    drive::click(w->Command1);
    EXPECT_EQ(script.lastText(), s("合同类型“T2”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 1), QStringList{s("T1")});
}

// A step another workstation changed while the window showed it is not
// written over: the user is told, and the path shows what is stored, the
// panel still on the step the user picked (not the path's last one).
TEST_F(TypesWindowTest, AStepChangedMeanwhileIsNotWrittenOver) {
    twoSteps();
    dlg::DialogScript script;
    auto *w = form<frm合同类型设置>();
    w->Show(vbModeless);
    ASSERT_EQ(w->Text1->text(), s("T2"));
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 3);
    drive::clickCell(w->MSFlexGrid2, 1, 1);
    database()->openSecond(s("types-step-second")).exec(s("UPDATE 合同类型流转路径设置 SET 决策权 = 1 WHERE 岗位编号 = 'P1'"));
    w->Combo5->setListIndex(w->Combo5->findText(s("P2 科长 [李四]")));
    drive::click(w->Command9);
    EXPECT_EQ(script.lastText(), s("会签环节已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(drive::column("SELECT 岗位编号 || ':' || CAST(决策权 AS VARCHAR(5)) FROM 合同类型流转路径设置 ORDER BY 环节序号"),
              (QStringList{s("P1:1"), s("P3:0")}));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 3), s("有"));
    EXPECT_EQ(w->MSFlexGrid2->Row(), 1);
    EXPECT_EQ(w->Text14->text(), s("1"));
    EXPECT_EQ(w->Check2->Value(), 1);
}

// Another workstation reorders or shortens the path while the window shows
// it: the window's ↓ or 删除 on a step it did not change would renumber or
// swap steps the user no longer sees where they stand. Told, the path is
// read again, and the other workstation's order stands.
TEST_F(TypesWindowTest, AStalePathIsNotReorderedBesideTheStepPicked) {
    struct Case {
        const char *name;
        const char *meanwhile;  // the other workstation's statements
        std::function<void(frm合同类型设置 *)> click;
        QStringList stored;  // the path after, as 序 and post
    };
    const std::vector<Case> cases = {
        {"the step below moved down meanwhile, then ↓ on the first",
         "UPDATE 合同类型流转路径设置 SET 环节序号 = 5 - 环节序号 WHERE 岗位编号 IN ('P2', 'P3')",
         [](frm合同类型设置 *w) { drive::click(w->Command32[1]); }, {s("1P1"), s("2P3"), s("3P2")}},
        {"a step added meanwhile at the end, then ↓ on the last shown",
         "INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
         " VALUES ('T2', 'D2', 'P4', 0, 4, 0)",
         [](frm合同类型设置 *w) {
             drive::clickCell(w->MSFlexGrid2, 3, 1);
             drive::click(w->Command32[1]);
         },
         {s("1P1"), s("2P2"), s("3P3"), s("4P4")}},
        {"the last step renumbered meanwhile, then 删除 of the first",
         "UPDATE 合同类型流转路径设置 SET 环节序号 = 7 WHERE 岗位编号 = 'P3'",
         [](frm合同类型设置 *w) { drive::click(w->Command8); }, {s("1P1"), s("2P2"), s("7P3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({s("合同类型流转路径设置")});
        db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                    " VALUES ('T2', 'D1', 'P1', 0, 1, 0), ('T2', 'D1', 'P2', 0, 2, 0), ('T2', 'D2', 'P3', 0, 3, 0)"));
        dlg::DialogScript script;
        auto *w = form<frm合同类型设置>();
        w->Show(vbModeless);
        ASSERT_EQ(w->Text1->text(), s("T2"));
        ASSERT_EQ(w->MSFlexGrid2->Rows(), 4);
        drive::clickCell(w->MSFlexGrid2, 1, 1);
        database()->openSecond(s("types-path-second")).exec(s(c.meanwhile));
        c.click(w);
        EXPECT_EQ(script.lastText(), s("会签环节已被其他用户修改或删除，数据将重新读取。"));
        EXPECT_EQ(drive::column("SELECT CAST(环节序号 AS VARCHAR(5)) || 岗位编号 FROM 合同类型流转路径设置"
                                " ORDER BY 环节序号, ID"),
                  c.stored);
        // The path shown is the stored one.
        QStringList shown;
        for (int row = 1; row < w->MSFlexGrid2->Rows(); ++row)
            shown << w->MSFlexGrid2->TextMatrix(row, 4) + w->MSFlexGrid2->TextMatrix(row, 2).left(2);
        EXPECT_EQ(shown, c.stored);
        drive::unloadAll();
    }
}

// After its own save the panel holds the type as its write left it: another
// workstation's change landing just after that commit is not taken for the
// window's, and a second 确定 with nothing typed is refused, not written over it.
TEST_F(TypesWindowTest, AChangeLandingJustAfterTheOwnSaveIsNotWrittenOver) {
    withSubjects();
    dlg::DialogScript script;
    auto *w = form<frm合同类型设置>();
    w->Show(vbModeless);
    ASSERT_EQ(w->Text1->text(), s("T2"));
    const db::Db other = database()->openSecond(s("types-after-commit"));
    drive::type(w->Text2, s("本站的名称"));
    {
        test::AfterNextCommit after([&] { other.exec(s("UPDATE 合同类型 SET 字 = 'QT' WHERE 合同类型编号 = 'T2'")); });
        drive::click(w->Command1);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(w->Text4->text(), s("SK"));  // as written
    drive::click(w->Command1);
    EXPECT_EQ(script.lastText(), s("合同类型“T2”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(drive::column("SELECT 合同类型 || '/' || 字 FROM 合同类型 WHERE 合同类型编号 = 'T2'"),
              QStringList{s("本站的名称/QT")});
    EXPECT_EQ(w->Text4->text(), s("QT"));
}

// The path shown after the window's own step write is the path as that
// write left it: another workstation's change of the step landing just
// after the COMMIT is not taken for the window's, so 确定 on the step with
// nothing typed is refused and the other's change stays.
TEST_F(TypesWindowTest, AStepChangeLandingJustAfterTheOwnStepWriteIsNotWrittenOver) {
    twoSteps();
    dlg::DialogScript script;
    auto *w = form<frm合同类型设置>();
    w->Show(vbModeless);
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 3);
    const db::Db other = database()->openSecond(s("types-step-after-commit"));
    const struct {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"a step changed", [&] {
             drive::clickCell(w->MSFlexGrid2, 1, 1);
             w->Combo5->setListIndex(w->Combo5->findText(s("P2 科长 [李四]")));
             drive::click(w->Command9);
         }},
        {"a step moved", [&] {
             drive::clickCell(w->MSFlexGrid2, 1, 1);
             drive::click(w->Command32[1]);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            test::AfterNextCommit after(
                [&] { other.exec(s("UPDATE 合同类型流转路径设置 SET 决策权 = 1 WHERE 合同类型编号 = 'T2'")); });
            c.write();
            ASSERT_EQ(after.ran(), 1);
        }
        ASSERT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 3), s("无"));  // as written
        drive::clickCell(w->MSFlexGrid2, 1, 1);
        drive::click(w->Command9);
        EXPECT_EQ(script.lastText(), s("会签环节已被其他用户修改或删除，数据将重新读取。"));
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 决策权 = 1"), 2);
        EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 3), s("有"));
        db().exec(s("UPDATE 合同类型流转路径设置 SET 决策权 = 0"));
        drive::unloadAll();
        script.clear();
        w = form<frm合同类型设置>();
        w->Show(vbModeless);
    }
}

// A refusal leaves the type the user picked selected (not the last one),
// shows what is stored, and keeps only what the user typed on it: the next
// 确定 writes the typing beside the other's change. A new type starts
// empty, and a 字 another type numbers with is refused.
TEST_F(TypesWindowTest, ARefusalKeepsTheTypeShownAndANewTypeStartsEmpty) {
    withSubjects();
    db().exec(s("UPDATE 合同类型 SET 单级流转 = 1 WHERE 合同类型编号 = 'T1'"));
    dlg::DialogScript script;
    auto *w = form<frm合同类型设置>();
    w->Show(vbModeless);
    drive::clickCell(w->MSFlexGrid1, 1, 1);
    ASSERT_EQ(w->Text1->text(), s("T1"));
    drive::type(w->Text2, s("采购二"));
    database()->openSecond(s("types-refusal")).exec(s("UPDATE 合同类型 SET 字 = 'CG' WHERE 合同类型编号 = 'T1'"));
    drive::click(w->Command1);
    ASSERT_EQ(script.lastText(), s("合同类型“T1”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(w->Text1->text(), s("T1"));
    EXPECT_EQ(w->MSFlexGrid1->Row(), 1);
    EXPECT_EQ(w->Text2->text(), s("采购二"));
    EXPECT_EQ(w->Text4->text(), s("CG"));
    drive::click(w->Command1);
    EXPECT_EQ(drive::column("SELECT 合同类型 || '/' || 字 FROM 合同类型 WHERE 合同类型编号 = 'T1'"),
              QStringList{s("采购二/CG")});

    drive::click(w->Command2);  // 新增
    EXPECT_EQ(w->Text4->text(), QString());
    EXPECT_EQ(w->Check1->Value(), 0);
    drive::type(w->Text1, s("T5"));
    drive::type(w->Text2, s("新类"));
    w->Combo1->setListIndex(1);
    drive::type(w->Text4, s("CG"));
    script.answer(dlg::vbYes);  // no subject
    drive::click(w->Command1);
    EXPECT_EQ(script.lastText(), ct::prefixTakenMessage(s("CG"), s("T1")));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同类型 WHERE 合同类型编号 = 'T5'"), 0);
}

// Each panel writes the row it was filled from, compared as it was read:
// the grid's current row moved by the keyboard, or a list read again by a
// write on the other panel (refused or done), never pairs the panel's
// values with another row or a fresh image. Another workstation's change of
// the panel's row is refused, or shown before the save, and stays.
TEST_F(TypesWindowTest, EachPanelWritesTheRowItWasFilledFrom) {
    using W = frm合同类型设置;
    using Act = std::function<void(W *, const db::Db &)>;
    const auto key = [](FlexGrid *g, Qt::Key k) {
        g->setFocus();
        QTest::keyClick(g, k);
    };
    const Act stepWriteRefused = [](W *w, const db::Db &other) {
        other.exec(s("UPDATE 合同类型流转路径设置 SET 决策权 = 1 WHERE 岗位编号 = 'P2'"));
        drive::clickCell(w->MSFlexGrid2, 2, 1);
        drive::click(w->Command9);
    };
    const Act stepWriteDone = [](W *w, const db::Db &) {
        drive::clickCell(w->MSFlexGrid2, 2, 1);
        drive::click(w->Command9);
    };
    const Act typeWriteRefused = [](W *w, const db::Db &other) {
        other.exec(s("UPDATE 合同类型 SET 字 = 'QT' WHERE 合同类型编号 = 'T2'"));
        drive::click(w->Command1);
    };
    const Act typeWriteDone = [](W *w, const db::Db &) { drive::click(w->Command1); };
    const char *types = "SELECT 合同类型编号 || '/' || 合同类型 FROM 合同类型 ORDER BY 合同类型编号";
    const char *steps = "SELECT CAST(环节序号 AS VARCHAR(5)) || 岗位编号 || CAST(决策权 AS VARCHAR(5)) "
                        "FROM 合同类型流转路径设置 ORDER BY 环节序号";
    const struct Editor {
        const char *what;
        Act fill;
        const char *otherChanges;
        std::vector<std::pair<const char *, Act>> moves;
        std::function<void(W *)> save;
        const char *query;
        QStringList stored;
    } editors[] = {
        {"type",
         [](W *w, const db::Db &) {
             drive::clickCell(w->MSFlexGrid1, 2, 1);
             drive::type(w->Text2, s("本站的名称"));
         },
         "UPDATE 合同类型 SET 合同类型 = '另一工作站的类型' WHERE 合同类型编号 = 'T2'",
         {{"the type list's ↑", [&](W *w, const db::Db &) { key(w->MSFlexGrid1, Qt::Key_Up); }},
          {"a refused step write", stepWriteRefused},
          {"its own step write", stepWriteDone}},
         [](W *w) { drive::click(w->Command1); }, types, {s("T1/采购"), s("T2/另一工作站的类型")}},
        {"step",
         [](W *w, const db::Db &) {
             drive::clickCell(w->MSFlexGrid2, 1, 1);
             w->Check2->setValue(1);
         },
         "UPDATE 合同类型流转路径设置 SET 部门编号 = 'D2', 岗位编号 = 'P3' WHERE 岗位编号 = 'P1'",
         {{"the path's ↓", [&](W *w, const db::Db &) { key(w->MSFlexGrid2, Qt::Key_Down); }},
          {"a refused type write", typeWriteRefused},
          {"its own type write", typeWriteDone}},
         [](W *w) { drive::click(w->Command9); }, steps, {s("1P30"), s("2P20")}},
    };
    withSubjects();
    const db::Db other = database()->openSecond(s("types-editors"));
    for (const Editor &e : editors) {
        for (const auto &[move, act] : e.moves) {
            SCOPED_TRACE(std::string(e.what) + " after " + move);
            db().exec(s("UPDATE 合同类型 SET 合同类型 = CASE 合同类型编号 WHEN 'T1' THEN '采购' ELSE '服务' END, "
                        "字 = CASE 合同类型编号 WHEN 'T1' THEN 'FK' ELSE 'SK' END"));
            clearTables({s("合同类型流转路径设置")});
            db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                        " VALUES ('T2', 'D1', 'P1', 0, 1, 0), ('T2', 'D1', 'P2', 0, 2, 0)"));
            dlg::DialogScript script;
            script.answer(dlg::vbYes);  // 你未设置对应科目 is not asked: both have one
            auto *w = form<W>();
            w->Show(vbModeless);
            ASSERT_EQ(w->Text1->text(), s("T2"));
            e.fill(w, other);
            other.exec(s(e.otherChanges));
            act(w, other);
            e.save(w);
            EXPECT_EQ(drive::column(e.query), e.stored);
            drive::unloadAll();
        }
    }
}

}  // namespace
}  // namespace circ
