// A window's record and its boxes, declared once: showing a record sets
// every box from it, a refusal keeps only what the user typed on the same
// record, and a grid tells every move of its current row.
#include "core/ShownRecord.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/OptionButton.h"
#include "support/GridMoves.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

// A reader's row: its values and the image its write compares (here only a
// key and a version, as the image of a record kind is to the kit).
struct Image {
    qint64 id = 0;
    int version = 0;
    qint64 key() const { return id; }
    bool sameAs(const Image &o) const { return id == o.id && version == o.version; }
};
struct Contract {
    QString number, name, notes, kind;
    qint64 fund = 0;
    bool qualified = false;
    int payment = -1;  // 0 cash, 1 bank, -1 none
    QDate signedOn;
    QString mark;
    std::optional<Image> image;
};

class Shown : public ::testing::Test {
protected:
    QWidget window;
    QLineEdit *number = new QLineEdit(&window);
    QPlainTextEdit *notes = new QPlainTextEdit(&window);
    QLabel *name = new QLabel(&window);
    ComboBox *kind = new ComboBox(&window);
    ComboBox *fund = new ComboBox(&window);
    CheckBox *qualified = new CheckBox(&window);
    OptionButton *cash = new OptionButton(&window);
    OptionButton *bank = new OptionButton(&window);
    DTPicker *signedOn = new DTPicker(&window);
    QString mark;  // stands for a mark or a panel the window draws itself
    QStringList kindsAsked;
    kit::ShownRecord<Contract> shown;

    void SetUp() override {
        kind->setStyle(vbComboDropdownList);
        kind->AddItem(s("采购"));
        kind->AddItem(s("服务"));
        fund->setStyle(vbComboDropdownList);
        fund->AddItem(s("教学经费"));
        fund->setItemData(0, 11);
        shown.text(number, &Contract::number);
        shown.text(notes, &Contract::notes);
        shown.label(name, &Contract::name);
        // A kind added after the list was read is read and added, as a
        // window asks its database for it.
        shown.choice(kind, &Contract::kind, [this](ComboBox *box, const Contract &c) {
            kindsAsked << c.kind;
            box->AddItem(c.kind);
        });
        shown.choiceByData(fund, &Contract::fund);
        shown.check(qualified, &Contract::qualified);
        shown.options({cash, bank}, &Contract::payment);
        shown.date(signedOn, &Contract::signedOn, [] { return QDate(2026, 1, 1); });
        shown.other([this](const Contract *c) { mark = c ? c->mark : QString(); }, [this] { return QVariant(mark); },
                    [this](const QVariant &v) { mark = v.toString(); });
    }

    static Contract a() {
        return {s("HT-1"), s("甲"), s("甲的条款"), s("采购"), 11, true, 1, QDate(2025, 1, 5), s("★"), Image{1, 1}};
    }
    static Contract b() {
        // Every field other than A's, and a kind no list read before holds.
        return {s("HT-2"), s("乙"), QString(), s("工程"), 0, false, -1, QDate(), QString(), Image{2, 1}};
    }
    QStringList boxes() const {
        return {number->text(),
                notes->toPlainText(),
                name->text(),
                kind->Text(),
                QString::number(fund->ListIndex()),
                qualified->isChecked() ? s("合格") : s("-"),
                cash->isChecked() ? s("现金") : bank->isChecked() ? s("银行") : s("-"),
                signedOn->Value().toString(Qt::ISODate),
                mark};
    }
};

TEST_F(Shown, TheNextRecordSetsEveryBoxNothingOfTheLastStays) {
    shown.show(a());
    EXPECT_EQ(boxes(), (QStringList{s("HT-1"), s("甲的条款"), s("甲"), s("采购"), s("0"), s("合格"), s("银行"),
                                    s("2025-01-05"), s("★")}));
    shown.show(b());
    EXPECT_EQ(boxes(), (QStringList{s("HT-2"), QString(), s("乙"), s("工程"), s("-1"), s("-"), s("-"),
                                    s("2026-01-01"), QString()}));
    EXPECT_EQ(kindsAsked, QStringList{s("工程")});
    EXPECT_FALSE(shown.typed());
    EXPECT_EQ(shown.image().id, 2);

    shown.showNone();
    EXPECT_EQ(boxes(), (QStringList{QString(), QString(), QString(), QString(), s("-1"), s("-"), s("-"),
                                    s("2026-01-01"), QString()}));
    EXPECT_FALSE(shown.holds());
}

TEST_F(Shown, ARefusalKeepsOnlyWhatTheUserTypedOnTheSameRecord) {
    shown.show(a());
    number->setText(s("HT-1A"));            // typed; nobody else changed it
    notes->setPlainText(s("我的条款"));      // typed; another changed it meanwhile
    bank->setChecked(false);
    cash->setChecked(true);                 // chosen; nobody else changed it
    EXPECT_TRUE(shown.typed());

    Contract stored = a();
    stored.notes = s("别人的条款");
    stored.name = s("甲（改）");
    stored.qualified = false;
    stored.image->version = 2;
    EXPECT_TRUE(shown.showStored(&stored));
    EXPECT_EQ(boxes(), (QStringList{s("HT-1A"), s("别人的条款"), s("甲（改）"), s("采购"), s("0"), s("-"),
                                    s("现金"), s("2025-01-05"), s("★")}));
    EXPECT_EQ(shown.image().version, 2) << "the next save compares the record as stored now";
    EXPECT_TRUE(shown.typed()) << "the kept typing is still the user's";

    // Gone: nothing of it stays to be written into another record.
    EXPECT_TRUE(shown.showStored(nullptr));
    EXPECT_FALSE(shown.holds());
    EXPECT_EQ(number->text(), QString());
    EXPECT_FALSE(shown.typed());
}

TEST_F(Shown, TypingNeverMovesToAnotherRecordNorDoesTheFilledValueCountAsTyped) {
    shown.show(a());
    number->setText(s("HT-1A"));
    // A refusal that reads another record (the list moved on) shows it whole.
    const Contract other = b();
    EXPECT_TRUE(shown.showStored(&other));
    EXPECT_EQ(number->text(), s("HT-2"));
    EXPECT_FALSE(shown.typed());

    // After its own save the boxes show what the write left, and it is no
    // longer typing: a second save with nothing typed writes nothing new.
    Contract saved = b();
    saved.notes = s("已存");
    shown.showSaved(saved);
    EXPECT_EQ(notes->toPlainText(), s("已存"));
    EXPECT_FALSE(shown.typed());
    Contract storedLater = saved;
    storedLater.notes = s("别人后来存的");
    storedLater.image->version = 9;
    shown.showStored(&storedLater);
    EXPECT_EQ(notes->toPlainText(), s("别人后来存的"));
}

TEST(GridRowMoves, EveryMoveOfTheCurrentRowIsToldNotOnlyAClickReleasedInside) {
    QWidget window;
    FlexGrid *g = new FlexGrid(&window);
    g->setCols(2);
    g->setRows(4);
    g->setSelectionMode(flexSelectionByRow);
    g->resize(400, 300);
    window.show();
    g->setRow(1);
    std::vector<std::pair<int, int>> moves;
    int clicks = 0;
    kit::onRowMove(g, &window, [&](int from, int to) { moves.emplace_back(from, to); });
    QObject::connect(g, &FlexGrid::Click, &window, [&] { ++clicks; });

    test::pressCellReleaseOutside(g, 2, 1);
    test::arrowInGrid(g, Qt::Key_Down);
    test::clickGridCell(g, 3, 0);  // a click on another column of the same row
    g->setRow(1);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}}));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
