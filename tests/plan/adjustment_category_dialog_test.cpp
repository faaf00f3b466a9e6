// The adjustment subject category dialog beside another workstation: its
// boxes hold the category they were filled from, as read, whatever row is
// current and however often the list is read again.
#include "BudgetSystemKeeper.h"
#include "funds/WindowDriving.h"
#include "plan/AdjustmentCategoryDialog.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QTest>
#include <functional>

namespace {

using namespace drive;
using D = frm预算调整科目类别设置;

class AdjustmentCategoryDialogBase : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("预算调整科目类别")});
        test::startBudgetKeeperSession(db());
        db().exec(s("INSERT INTO 预算调整科目类别 (科目类别, 说明) VALUES ('差旅类', NULL), ('会议类', NULL)"));
    }
    void TearDown() override { unloadAll(); }

    static D *openDialog() {
        auto *d = new D();
        d->Show();
        QApplication::processEvents();
        return d;
    }

    static QStringList stored() {
        return column("SELECT 科目类别 || '/' || COALESCE(说明, '') FROM 预算调整科目类别 ORDER BY ID");
    }
};
class AdjustmentCategoryDialog : public AdjustmentCategoryDialogBase {};

// Category 1 in the boxes, its remark typed; another workstation renames
// it; then every way the dialog moves its current row or reads its list
// again, and 确定: refused, or written from what is stored; the other
// workstation's name stays, and no other category takes the boxes' values.
TEST_F(AdjustmentCategoryDialog, TheBoxesNeverPairTheirValuesWithAnotherImage) {
    using Act = std::function<void(D *, const db::Db &)>;
    const auto downOneRow = [](D *d) {
        d->MSFlexGrid1->setFocus();
        QTest::keyClick(d->MSFlexGrid1, Qt::Key_Down);
    };
    const struct {
        const char *what;
        Act act;
        QStringList stored;
    } cases[] = {
        {"the current row moved by the keyboard", [&](D *d, const db::Db &) { downOneRow(d); },
         {s("另一工作站的类别/"), s("会议类/")}},
        {"its own 确定, refused", [](D *d, const db::Db &) { click(d->Command2); },
         {s("另一工作站的类别/"), s("会议类/")}},
        {"its own 删除 of another category",
         [&](D *d, const db::Db &) {
             downOneRow(d);
             click(d->Command4);
         },
         {s("另一工作站的类别/")}},
        {"its 删除 of another category, refused",
         [&](D *d, const db::Db &other) {
             other.exec(s("UPDATE 预算调整科目类别 SET 说明 = '另一工作站' WHERE 科目类别 = '会议类'"));
             downOneRow(d);
             click(d->Command4);
         },
         {s("另一工作站的类别/"), s("会议类/另一工作站")}},
    };
    const db::Db other = database()->openSecond(s("category-other"));
    for (const auto &c : cases) {
        SetUp();
        dlg::DialogScript script;
        D *d = openDialog();
        clickCell(d->MSFlexGrid1, 1, 1);
        type(d->Text1[1], s("本站的说明"));
        other.exec(s("UPDATE 预算调整科目类别 SET 科目类别 = '另一工作站的类别' WHERE 科目类别 = '差旅类'"));
        c.act(d, other);
        click(d->Command2);
        EXPECT_EQ(stored(), c.stored) << c.what;
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改")))
            << c.what << ": " << script.texts().join(QLatin1Char('|')).toStdString();
        unloadAll();
    }
}

// After a refusal the boxes show the category as stored; the next 确定
// builds on it.
TEST_F(AdjustmentCategoryDialog, ARefusalShowsTheCategoryAsStoredBeforeTheNextSave) {
    const db::Db other = database()->openSecond(s("category-other"));
    dlg::DialogScript script;
    D *d = openDialog();
    clickCell(d->MSFlexGrid1, 1, 1);
    type(d->Text1[1], s("本站的说明"));
    other.exec(s("UPDATE 预算调整科目类别 SET 科目类别 = '另一工作站的类别' WHERE 科目类别 = '差旅类'"));
    click(d->Command2);
    EXPECT_EQ(d->Text1[0]->text(), s("另一工作站的类别"));
    EXPECT_EQ(d->Text1[1]->text(), QString());
    EXPECT_EQ(d->MSFlexGrid1->Row(), 1);
    type(d->Text1[1], s("本站的说明"));
    click(d->Command2);
    EXPECT_EQ(stored(), (QStringList{s("另一工作站的类别/本站的说明"), s("会议类/")}));
    // A category deleted meanwhile leaves the boxes empty, and 确定 nothing to change.
    other.exec(s("DELETE FROM 预算调整科目类别 WHERE 科目类别 = '另一工作站的类别'"));
    type(d->Text1[1], s("再改"));
    click(d->Command2);
    EXPECT_TRUE(d->Text1[0]->text().isEmpty());
    click(d->Command2);
    EXPECT_EQ(stored(), QStringList{s("会议类/")});
}

}  // namespace

namespace {

class AdjustmentCategorySaves : public AdjustmentCategoryDialogBase {};

// Another workstation's change that lands just after the dialog's own save
// is not taken for the dialog's: a further 确定 with nothing typed meets it.
TEST_F(AdjustmentCategorySaves, ItsOwnSaveIsWhatItKeepsNotWhatCameAfter) {
    const db::Db other = database()->openSecond(s("category-other"));
    dlg::DialogScript script;
    D *d = openDialog();
    clickCell(d->MSFlexGrid1, 1, 1);
    type(d->Text1[1], s("本站的说明"));
    {
        test::AfterNextCommit after(
            [&] { other.exec(s("UPDATE 预算调整科目类别 SET 说明 = '另一工作站' WHERE 科目类别 = '差旅类'")); });
        click(d->Command2);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_EQ(d->Text1[1]->text(), s("本站的说明"));
    click(d->Command2);
    EXPECT_EQ(stored(), (QStringList{s("差旅类/另一工作站"), s("会议类/")}));
    EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改")));
}

// 新增 after a category was shown: the new one gets only what is typed for it.
TEST_F(AdjustmentCategorySaves, ANewCategoryTakesNothingOfTheOneShown) {
    db().exec(s("UPDATE 预算调整科目类别 SET 说明 = '差旅的说明' WHERE 科目类别 = '差旅类'"));
    dlg::DialogScript script;
    D *d = openDialog();
    clickCell(d->MSFlexGrid1, 1, 1);
    ASSERT_EQ(d->Text1[1]->text(), s("差旅的说明"));
    click(d->Command1);
    d->Text1[0]->setText(s("培训类"));
    click(d->Command2);
    EXPECT_EQ(stored(), (QStringList{s("差旅类/差旅的说明"), s("会议类/"), s("培训类/")}));
}

}  // namespace

namespace {

class AdjustmentCategoryProbes : public AdjustmentCategoryDialogBase {
protected:
    void SetUp() override {
        AdjustmentCategoryDialogBase::SetUp();
        db().exec(s("UPDATE 预算调整科目类别 SET 说明 = '差旅的说明' WHERE 科目类别 = '差旅类'"));
        db().exec(s("INSERT INTO 预算调整科目类别 (科目类别, 说明) VALUES ('培训类', '培训的说明')"));
    }
};

// Category A shown, then B that differs from it in both boxes: 确定 with
// nothing typed leaves B as stored and A untouched.
TEST_F(AdjustmentCategoryProbes, BShownAfterAIsSavedAsStored) {
    dlg::DialogScript script;
    D *d = openDialog();
    clickCell(d->MSFlexGrid1, 1, 1);
    clickCell(d->MSFlexGrid1, 2, 1);
    EXPECT_EQ(d->Text1[1]->text(), QString());
    click(d->Command2);
    EXPECT_EQ(stored(), (QStringList{s("差旅类/差旅的说明"), s("会议类/"), s("培训类/培训的说明")}));
}

// The middle category refused: it stays selected, by its key, and the
// next 确定 with nothing typed writes nothing of what was shown before.
TEST_F(AdjustmentCategoryProbes, ARefusalKeepsTheMiddleCategoryAndTheNextClickWritesNothingOld) {
    const db::Db other = database()->openSecond(s("category-other"));
    dlg::DialogScript script;
    D *d = openDialog();
    clickCell(d->MSFlexGrid1, 2, 1);
    other.exec(s("UPDATE 预算调整科目类别 SET 说明 = '另一工作站' WHERE 科目类别 = '会议类'"));
    click(d->Command2);
    ASSERT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << script.lastText().toStdString();
    EXPECT_EQ(d->MSFlexGrid1->Row(), 2);
    EXPECT_EQ(d->Text1[0]->text(), s("会议类"));
    EXPECT_EQ(d->Text1[1]->text(), s("另一工作站"));
    click(d->Command2);
    EXPECT_EQ(stored(), (QStringList{s("差旅类/差旅的说明"), s("会议类/另一工作站"), s("培训类/培训的说明")}));
    // The same after a move of the list's row: the boxes' category gets what they hold.
    test::pressCellReleaseOutside(d->MSFlexGrid1, 3, 1);
    type(d->Text1[1], s("本站的说明"));
    test::arrowInGrid(d->MSFlexGrid1, Qt::Key_Up);
    click(d->Command2);
    EXPECT_EQ(stored(), (QStringList{s("差旅类/差旅的说明"), s("会议类/本站的说明"), s("培训类/培训的说明")}));
}

}  // namespace
