// Master data's delete guards in a program that links master data but no
// area that books on subjects or categories (this one links the ledger and
// what is below it): no area told it which of its tables refer to them, so
// whether a code is in use cannot be told, and the guards refuse instead of
// deleting what forms and plans of the shared database may use.
#include "masterdata/FundCategoryData.h"
#include "masterdata/SubjectData.h"
#include "masterdata/TableReferences.h"
#include "support/Keeper.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

class UnknownReferences : public test::DbTest {};

TEST_F(UnknownReferences, SubjectAndCategoryDeletesAreRefusedWhenNoAreaDeclaredItsTables) {
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5010201', '办公费')"));
    const qint64 category = db().insertReturningId(
        s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学经费')"));
    const core::ActingUser keeper = test::masterdataKeeper(db());
    const db::WriteResult subject =
        masterdata::deleteSubject(db(), keeper, *masterdata::subjectAsStored(db(), s("5010201")));
    EXPECT_EQ(subject.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(subject.reason, masterdata::kUseUnknownMessage);
    const db::WriteResult categoryDelete = masterdata::categories::remove(db(), keeper, *masterdata::categories::readStored(db(), category)->image);
    EXPECT_EQ(categoryDelete.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(categoryDelete.reason, masterdata::kUseUnknownMessage);
    EXPECT_TRUE(masterdata::categories::isInUse(db(), s("01")));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 财务科目")).toInt(), 1);
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 经费类别设置")).toInt(), 1);
}

}  // namespace
