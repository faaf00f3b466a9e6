/*
 * Lets the user keep approval route templates and the ordered approval steps that belong to each.
 * The list grid is painted from templates_, and choosing a row fills the edit panel through
 * shownTemplate_ and then loads the steps into steps_. Saving, ending and deleting pass on the
 * image or handle read with the list, so that a change made elsewhere in the meantime shows up as
 * a conflict. After a conflict the list is read again and the panel brought up to date. Grid row
 * and templates_ index must stay one apart, so whoever changes templates_ repaints the grid.
 */
#include "reimbursement/RouteSettingsWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/FundListFrame.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QStyle>
#include <algorithm>

namespace rt = reimbursement;
using dlg::MsgBox;

namespace {

// Stands in the code box while a template is being added. It also lets the empty-code check in
// comSave_Click pass; the text itself is not copied into the edit that is saved.
const QString kAutoCode = QStringLiteral("<保存时自动生成>");
const QString kAdd = QStringLiteral("新增");
// This caption doubles as a mode flag: comAdd_Click compares the button's text with it to tell
// cancelling from starting an addition.
const QString kCancelAdd = QStringLiteral("取消新增");

QString categoryText(const funds::CodeName &c) { return c.text(); }

QString amountText(Money m) { return m.format(2, false); }

void setBold(QLineEdit *box, bool on) {
    QFont f = box->font();
    f.setBold(on);
    box->setFont(f);
}

}  // namespace

// The order matters: declareShownTemplate binds boxes that buildTemplatePanel creates, and
// connectEvents needs the controls of both panels.
frm报销审批路径设置::frm报销审批路径设置() {
    setCaption(QStringLiteral("报销审批路径设置"));
    buildTemplatePanel();
    declareShownTemplate();
    buildStepPanel();
    StatusBar1 = core::addUserStatusBar(this);
    connectEvents();
    core::UseFixedDialogFrame(this, 12420, 8940);
}

void frm报销审批路径设置::buildTemplatePanel() {
    MSFlexGrid1 = new FlexGrid(this);
    // Nine columns: the bar at the end opens an unnamed one for the template id. paintTemplates
    // must supply its fields in this same order.
    MSFlexGrid1->setFormatString(QStringLiteral("序|<路径代号|<路径名称|<经费类别|>金额下限|>金额上限|<备注|开始日期|"));
    // There are widths only for the columns before colStart; the test in the loop keeps the index
    // inside this array.
    const int widths[] = {450, 1100, 3000, 2400, 1300, 1300, 2500};
    for (int c = colNo; c < colCount; ++c) {
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
        if (c < colStart)
            MSFlexGrid1->setColWidth(c, widths[c]);
    }
    // Zero width hides the start date and the id, yet their text is still in every row.
    MSFlexGrid1->setColWidth(colStart, 0);
    MSFlexGrid1->setColWidth(colId, 0);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    MSFlexGrid1->setRows(1);
    placeTw(MSFlexGrid1, 60, 60, 12180, 3000);

    Frame3 = new QGroupBox(QStringLiteral("路径信息"), this);
    placeTw(Frame3, 60, 3120, 5760, 5000);
    const char *captions[] = {"路径代号", "路径名称", "经费类别", "金额下限", "金额上限", "备注", "开始日期"};
    // These follow the order of the captions, not the screen: 备注 comes sixth at 2850 although it
    // stands below 开始日期 at 2430. The label numbers therefore differ from the Text1 indices, where
    // 5 is the start date.
    const int tops[] = {330, 750, 1170, 1590, 2010, 2850, 2430};
    for (int i = 0; i < 7; ++i)
        Label1[i] = kit::label(Frame3, QString::fromUtf8(captions[i]), 150, tops[i] + 60);
    Label1[7] = kit::label(Frame3, QStringLiteral("【注】金额上限或下线设为0表示不限金额"), 150, 3870);
    kit::styleLabel(Label1[7], RGB(0, 0, 255), 0, false);

    Text1[0] = kit::textBox(Frame3, 1200, 330, 2400, 315);
    Text1[0]->setReadOnly(true);
    Text1[1] = kit::textBox(Frame3, 1200, 750, 4380, 315);
    Combo1 = new ComboBox(Frame3);
    Combo1->setStyle(vbComboDropdownList);
    placeTw(Combo1, 1200, 1170, 4380, 315);
    Text1[2] = kit::textBox(Frame3, 1200, 1590, 2400, 315);
    Text1[3] = kit::textBox(Frame3, 1200, 2010, 2400, 315);
    Text1[5] = kit::textBox(Frame3, 1200, 2430, 2400, 315);
    // Not typed by hand: the date is put in by code or picked in the calendar, in the format
    // dates::show writes and comSave_Click parses back.
    Text1[5]->setReadOnly(true);
    Command3 = kit::button(Frame3, QStringLiteral("…"), 3630, 2430, 315, 315);
    Text1Remark = new QPlainTextEdit(Frame3);
    Text1Remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTw(Text1Remark, 1200, 2850, 4380, 900);
    Text1[4] = nullptr;  // the remark is the multi-line Text1Remark

    comAdd = kit::button(Frame3, kAdd, 150, 4380, 1230, 405);
    comSave = kit::button(Frame3, QStringLiteral("保存"), 1530, 4380, 1230, 405);
    Command2 = kit::button(Frame3, QStringLiteral("终止"), 2910, 4380, 1230, 405);
    comDel = kit::button(Frame3, QStringLiteral("删除"), 4290, 4380, 1230, 405);
    Command2->setEnabled(false);
    comDel->setEnabled(false);

    // A child of the window and not of Frame3, because Qt clips a child to its parent and the
    // calendar has to drop below the date box freely.
    MonthView1 = new MonthView(this);
    MonthView1->resize(tw(3600), tw(2700));
    MonthView1->hide();
}

void frm报销审批路径设置::buildStepPanel() {
    Frame2 = new QGroupBox(QStringLiteral("审批环节列表"), this);
    placeTw(Frame2, 5880, 3120, 6360, 5000);
    MSFlexGrid2 = new FlexGrid(Frame2);
    placeTw(MSFlexGrid2, 120, 300, 5000, 4560);
    Command1 = new QPushButton(QStringLiteral("…"), Frame2);
    Command4 = new QPushButton(QStringLiteral("…"), Frame2);
    TreeView1 = new TreeView(Frame2);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon)});
    placeTw(TreeView1, 0, 0, 3900, 2700);
    List1 = new ListBox(Frame2);
    placeTw(List1, 0, 0, 3900, 2100);
    CmdDownUp[0] = kit::button(Frame2, QStringLiteral("↑"), 5220, 300, 1020, 405);
    CmdDownUp[1] = kit::button(Frame2, QStringLiteral("↓"), 5220, 780, 1020, 405);
    comSSave = kit::button(Frame2, QStringLiteral("保存"), 5220, 3960, 1020, 405);
    comSDel = kit::button(Frame2, QStringLiteral("删除"), 5220, 4440, 1020, 405);
    for (QPushButton *b : {CmdDownUp[0], CmdDownUp[1], comSDel})
        b->setEnabled(false);
    // The grid helper receives pointers to these controls, so all of them must have been created
    // by this point.
    steps_ = std::make_unique<funds::DepartmentPostGrid<rt::RouteStepRow>>(
        db::Db::shared(), funds::DepartmentPostGridBase::Controls{Frame2, MSFlexGrid2, Command1, Command4, TreeView1, List1},
        QStringLiteral("岗位人员"));
    // Closes the calendar from the step side, as MSFlexGrid1_Click closes the step pickers from
    // the list side.
    steps_->onClick = [this] { MonthView1->hide(); };
    // Moving and deleting need a current step, so the three buttons follow whether the grid stands
    // on an item row.
    steps_->onRowButtons = [this](bool itemRow) {
        for (QPushButton *b : {CmdDownUp[0], CmdDownUp[1], comSDel})
            b->setEnabled(itemRow);
    };
}

void frm报销审批路径设置::connectEvents() {
    // Drops the bool that clicked carries, so that handlers without parameters can be connected.
    // Passing the window as context ends the connection when the window is destroyed.
    const auto on = [this](QPushButton *b, void (frm报销审批路径设置::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(comAdd, &frm报销审批路径设置::comAdd_Click);
    on(comSave, &frm报销审批路径设置::comSave_Click);
    on(Command2, &frm报销审批路径设置::Command2_Click);
    on(comDel, &frm报销审批路径设置::comDel_Click);
    on(Command3, &frm报销审批路径设置::Command3_Click);
    on(comSSave, &frm报销审批路径设置::comSSave_Click);
    on(comSDel, &frm报销审批路径设置::comSDel_Click);
    for (int i = 0; i < 2; ++i)
        QObject::connect(CmdDownUp[i], &QPushButton::clicked, this, [this, i] { CmdDownUp_Click(i); });
    QObject::connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    QObject::connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) { MonthView1_DateClick(d); });
}

// Categories and the department tree are read before the templates, so the combo has its entries
// when the first template is shown. With no templates, 加载路径列表 has already entered add mode and
// only the step panel needs to be off. Otherwise row 1, the first below the heading, is chosen and
// the click handler is called directly to fill the panel.
void frm报销审批路径设置::Form_Load() {
    CenterInMdi(this);
    core::showLogonInStatusBar(StatusBar1);
    funds::guarded([this] {
        加载经费类别();
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::CodeLengthThenCode);
        加载路径列表();
    });
    if (templates_.empty()) {
        setStepPanel(false);
        return;
    }
    MSFlexGrid1->setRow(1);
    MSFlexGrid1_Click();
}

void frm报销审批路径设置::加载经费类别() {
    Combo1->Clear();
    for (const funds::CodeName &c : rt::liveFundCategories(db::Db::shared()))
        Combo1->AddItem(categoryText(c));
}

// Row n shows templates_[n - 1], with row 0 as the heading; currentTemplate relies on this.
// Setting the row count to 1 drops the old rows but keeps the heading.
void frm报销审批路径设置::paintTemplates() {
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setRows(1);
    int n = 0;
    for (const rt::RouteTemplate &t : templates_) {
        MSFlexGrid1->AddItem(QStringList{QString::number(++n), t.code, t.name, categoryText(t.category),
                                         amountText(t.band.lower), amountText(t.band.upper), t.notes,
                                         dates::show(t.start), QString::number(t.id)}
                                 .join(QLatin1Char('\t')));
    }
    MSFlexGrid1->setRedraw(true);
}

// Reads and repaints the list but does not refill the panel when templates exist; that is left to
// the caller. An empty list leads straight into add mode, where saving has to be possible at once.
void frm报销审批路径设置::加载路径列表() {
    templates_ = rt::loadLiveTemplates(db::Db::shared());
    paintTemplates();
    if (templates_.empty()) {
        enterAddMode();
        comSave->setEnabled(true);
    } else {
        comSave->setEnabled(false);  // a template must be chosen first
    }
}

// Turns the grid row into an index, for example row 3 into 2. The heading row, or a row beyond the
// list, gives -1, which callers must test before indexing templates_.
int frm报销审批路径设置::currentTemplate() const {
    const int r = MSFlexGrid1->Row();
    return r >= 1 && r <= int(templates_.size()) ? r - 1 : -1;
}

// Read from the box, so it names a stored template only after the panel has been filled from one;
// in add mode it returns the placeholder.
QString frm报销审批路径设置::currentCode() const { return Text1[0]->text(); }

// The boxes of the edit panel, set from the template shown: its category
// too when the list read at load lacks it (ended since, or added), never the
// category of the template shown before.
void frm报销审批路径设置::declareShownTemplate() {
    shownTemplate_.text(Text1[0], &rt::RouteTemplate::code);
    shownTemplate_.text(Text1[1], &rt::RouteTemplate::name);
    shownTemplate_.choice(Combo1, [](const rt::RouteTemplate &t) { return categoryText(t.category); },
                          [](ComboBox *box, const rt::RouteTemplate &t) { box->AddItem(categoryText(t.category)); });
    shownTemplate_.text(Text1[2], [](const rt::RouteTemplate &t) { return amountText(t.band.lower); });
    shownTemplate_.text(Text1[3], [](const rt::RouteTemplate &t) { return amountText(t.band.upper); });
    shownTemplate_.text(Text1Remark, &rt::RouteTemplate::notes);
    shownTemplate_.text(Text1[5], [](const rt::RouteTemplate &t) { return dates::show(t.start); });
}

void frm报销审批路径设置::showTemplate(const rt::RouteTemplate &t) { shownTemplate_.show(t); }

// Also called from code: after loading, after a save and when an addition is cancelled. The panel
// is refilled from templates_, so text typed but not saved is replaced.
void frm报销审批路径设置::MSFlexGrid1_Click() {
    steps_->hidePickers();
    MonthView1->hide();
    // Without a current row the panel is left as it is. Cancelling an addition while the list is
    // empty therefore stays in add mode.
    const int i = currentTemplate();
    if (i < 0)
        return;
    MSFlexGrid1->setCol(colCode);
    MSFlexGrid1->setColSel(colCount - 1);
    showTemplate(templates_[size_t(i)]);
    Text1[0]->setReadOnly(true);
    setBold(Text1[0], true);
    comAdd->setText(kAdd);
    for (QPushButton *b : {comSave, Command2, comDel})
        b->setEnabled(true);
    setStepPanel(true);
    // Comes after showTemplate because the steps are looked up by the code in the box.
    加载审批环节();
}

void frm报销审批路径设置::emptyBoxes() {
    // Text1[4] is null, the remark having its own control, hence the test.
    for (QLineEdit *box : Text1) {
        if (box)
            box->clear();
    }
    Text1Remark->clear();
}

// Lets go of the shown template first, then empties the boxes before setting the placeholder and
// today's date, which emptyBoxes would otherwise wipe. The step panel goes off because saveSteps
// needs a stored template to attach steps to.
void frm报销审批路径设置::enterAddMode() {
    shownTemplate_.showNone();
    comAdd->setText(kCancelAdd);
    emptyBoxes();
    Text1[0]->setText(kAutoCode);
    setBold(Text1[0], false);
    Text1[5]->setText(dates::show(QDate::currentDate()));
    MonthView1->setValue(QDate::currentDate());
    // comSave_Click disables the combo after storing a new template, so it is enabled again here.
    // Index -1 then forces the user to pick a category, as comSave_Click refuses to go on without
    // one.
    Combo1->setEnabled(true);
    Combo1->setListIndex(-1);
    steps_->hidePickers();
    steps_->clear();
    setStepPanel(false);
}

// Disabling the frame disables its children in Qt, but they would come back with it. The explicit
// calls keep the move and delete buttons off after the frame is enabled again, until onRowButtons
// reports a step row.
void frm报销审批路径设置::setStepPanel(bool on) {
    Frame2->setEnabled(on);
    if (!on) {
        Command1->hide();
        Command4->hide();
        for (QPushButton *b : {CmdDownUp[0], CmdDownUp[1], comSDel})
            b->setEnabled(false);
    }
}

// One button starts and cancels an addition. Cancelling shows the template of the grid's current
// row again.
void frm报销审批路径设置::comAdd_Click() {
    if (comAdd->text() == kCancelAdd) {
        MSFlexGrid1_Click();
        return;
    }
    enterAddMode();
}

// The list as the panel's own save left it (read inside the save), its
// template chosen again: the image the next save compares is the one the
// save wrote.
void frm报销审批路径设置::showSavedTemplates(std::vector<rt::RouteTemplate> listed, qint64 selectId) {
    templates_ = std::move(listed);
    paintTemplates();
    // Saving stays off unless the saved id is found below, in which case MSFlexGrid1_Click enables
    // it again.
    comSave->setEnabled(false);
    for (size_t i = 0; i < templates_.size(); ++i) {
        if (templates_[i].id == selectId) {
            MSFlexGrid1->setRow(int(i) + 1);
            MSFlexGrid1_Click();
            return;
        }
    }
}

// Only a conflict reloads the panel; after another failure the boxes keep what the user typed, so
// that it can be corrected and saved again.
void frm报销审批路径设置::afterConflict(const db::WriteResult &r, const QString &what) {
    if (kit::tellResult(r, what, dlg::vbInformation) || !kit::isConflict(r))
        return;
    funds::guarded([this] { showStoredTemplate(); });
}

// After "changed meanwhile": the list as stored, the template the panel
// showed selected again by its key, its boxes as stored but where the user
// typed over a value nobody changed, and its steps as stored; gone, the
// panel empties.
void frm报销审批路径设置::showStoredTemplate() {
    // Must be read before the reload: an empty list makes 加载路径列表 enter add mode, which drops the
    // shown template.
    const bool showed = shownTemplate_.holds();
    加载路径列表();
    if (!showed)
        return;
    const int i = shownTemplate_.indexIn(templates_);
    shownTemplate_.showStoredFrom(templates_);
    if (i < 0) {
        emptyBoxes();
        steps_->hidePickers();
        steps_->clear();
        setStepPanel(false);
        for (QPushButton *b : {comSave, Command2, comDel})
            b->setEnabled(false);
        return;
    }
    // The row is selected by hand instead of through MSFlexGrid1_Click, since that would call
    // showTemplate and overwrite the typed text that showStoredFrom has just kept.
    MSFlexGrid1->setRow(i + 1);
    MSFlexGrid1->setCol(colCode);
    MSFlexGrid1->setColSel(colCount - 1);
    for (QPushButton *b : {comSave, Command2, comDel})
        b->setEnabled(true);
    setStepPanel(true);
    加载审批环节();
}

// Checks the boxes from top to bottom and stops at the first problem, so the user sees one message
// at a time. Nothing is written until all checks have passed.
void frm报销审批路径设置::comSave_Click() {
    const struct {
        QString text;
        const char *message;
    } required[] = {
        {Text1[0]->text(), "路径代号不能为空!"},
        {Text1[1]->text(), "路径名称不能为空!"},
        {Text1[2]->text(), "金额下限不能为空!"},
        {Text1[3]->text(), "金额上限不能为空!"},
    };
    for (const auto &r : required) {
        if (r.text.trimmed().isEmpty()) {
            MsgBox(QString::fromUtf8(r.message), dlg::vbInformation);
            return;
        }
    }
    if (Combo1->ListIndex() < 0) {
        MsgBox(QStringLiteral("请选择经费类别"), dlg::vbInformation);
        return;
    }
    const rt::BandReading band = rt::readBand(Text1[2]->text(), Text1[3]->text());
    if (!band.band) {
        MsgBox(band.problem, dlg::vbInformation);
        return;
    }
    // Remembered before the save, because showSavedTemplates puts the panel back on a stored
    // template while the code after it still has to know that this was an addition. A change
    // without an image stops here, having nothing to compare with the stored row.
    const bool adding = isAdding();
    if (!adding && !shownTemplate_.hasImage())
        return;
    rt::TemplateEdit e;
    // A change goes to the template the panel was filled from, as read then.
    if (!adding)
        e.asRead = shownTemplate_.image();
    e.name = Text1[1]->text().trimmed();
    // Takes the part before the first space, so an entry "A01 xyz" gives "A01". This needs
    // category codes without spaces and the code first in the entry's text.
    e.categoryCode = Combo1->Text().section(QLatin1Char(' '), 0, 0);
    e.band = *band.band;
    // An empty or unreadable date becomes today.
    e.start = dates::parse(Text1[5]->text()).value_or(QDate::currentDate());
    e.notes = Text1Remark->toPlainText();
    funds::guarded([&] {
        std::vector<rt::RouteTemplate> listed;
        const db::WriteResult r = rt::saveTemplate(db::Db::shared(), core::actingUser(), e, &listed);
        if (!r) {
            // Named as shown, not as typed.
            afterConflict(r, QStringLiteral("审批路径“%1”").arg(adding ? e.name : shownTemplate_.row().name));
            return;
        }
        // The result's value is the id of the saved template, by which its row is found again
        // wherever the new list places it.
        showSavedTemplates(std::move(listed), r.value.toLongLong());
        if (adding)
            Combo1->setEnabled(false);
    });
}

void frm报销审批路径设置::Command2_Click() {
    const int i = currentTemplate();
    if (i < 0)
        return;
    // A copy, because erasing the entry or reloading the list would invalidate a reference, and
    // the start date is still needed after the erase.
    const rt::RouteTemplate t = templates_[size_t(i)];
    if (MsgBox(QStringLiteral("确认要终止 ") + t.name + QStringLiteral(" 这一个报销审批环节设置？"), dlg::vbYesNo) != dlg::vbYes)
        return;
    funds::guarded([&] {
        if (!t.image)
            return;
        const db::WriteResult r = rt::endTemplate(db::Db::shared(), core::actingUser(), *t.image);
        if (!r) {
            afterConflict(r, QStringLiteral("审批路径“%1”").arg(t.name));
            return;
        }
        // The row is taken out in memory without reading the list again; i still fits because
        // templates_ has not changed since it was read. Repainting renumbers the rows that follow.
        templates_.erase(templates_.begin() + i);
        paintTemplates();
        for (QPushButton *b : {Command2, comDel, comSave})
            b->setEnabled(false);
        shownTemplate_.showNone();
        emptyBoxes();
        Text1[5]->setText(dates::show(t.start));
        // The ended template's steps must not be saved under an empty code.
        steps_->clear();
        setStepPanel(false);
    });
}

void frm报销审批路径设置::comDel_Click() {
    const int i = currentTemplate();
    if (i < 0 || templates_[size_t(i)].code.isEmpty()) {
        MsgBox(QStringLiteral("没有可以删除的信息,请添加新项!"), dlg::vbInformation);
        return;
    }
    const rt::RouteTemplate t = templates_[size_t(i)];
    funds::guarded([&] {
        // Asked before the question, so that a template with steps is refused at once.
        if (!rt::loadRouteSteps(db::Db::shared(), t.code).empty()) {
            MsgBox(QStringLiteral("审批路径代号= ") + t.code + QStringLiteral(" 有审批路径关联,不能删除!"), dlg::vbInformation);
            return;
        }
        if (MsgBox(QStringLiteral("是否要删除  路径代号=") + t.code + QStringLiteral("的信息？"),
                   dlg::vbYesNo | dlg::vbInformation) != dlg::vbYes)
            return;
        if (!t.image)
            return;
        const db::WriteResult r = rt::deleteTemplate(db::Db::shared(), core::actingUser(), *t.image);
        if (!r) {
            afterConflict(r, QStringLiteral("审批路径“%1”").arg(t.name));
            return;
        }
        // The panel is emptied before the list is reloaded, not after. If the last template was
        // deleted, the reload enters add mode, and clearing the boxes or resetting the caption
        // later would undo its placeholder, date and 取消新增.
        shownTemplate_.showNone();
        emptyBoxes();
        steps_->clear();
        setStepPanel(false);
        comAdd->setText(kAdd);
        加载路径列表();
        MsgBox(QStringLiteral("删除成功!"), dlg::vbInformation);
    });
}

void frm报销审批路径设置::Command3_Click() {
    // The box's lower right corner in window coordinates, as the calendar is the window's child.
    // The calendar's right edge is set there: the box ends at 60 + 1200 + 2400 = 3660 twips, so a
    // calendar 3600 wide starts at about 60, the left edge of Frame3.
    const QPoint below = Text1[5]->mapTo(this, QPoint(Text1[5]->width(), Text1[5]->height()));
    MonthView1->move(below.x() - MonthView1->width(), below.y());
    MonthView1->setValue(dates::parse(Text1[5]->text()).value_or(QDate::currentDate()));
    // The button opens and closes the calendar; raising it afterwards keeps it above the two
    // frames, which are its siblings.
    MonthView1->setVisible(!MonthView1->isVisible());
    MonthView1->raise();
}

// Changes the box alone; the date is stored with the next comSave_Click.
void frm报销审批路径设置::MonthView1_DateClick(const QDate &date) {
    Text1[5]->setText(dates::show(date));
    MonthView1->hide();
}

void frm报销审批路径设置::加载审批环节() {
    funds::guarded([this] { steps_->setRows(rt::loadRouteSteps(db::Db::shared(), currentCode())); });
}

// Index 0 is ↑ and 1 is ↓, as buildStepPanel creates them.
void frm报销审批路径设置::CmdDownUp_Click(int index) {
    funds::guarded([&] { index == 0 ? steps_->moveUp() : steps_->moveDown(); });
}

// Shared by saving and deleting: rows is the list as it should become, removed the stored steps to
// take out. A refusal shows its reason and leaves the grid untouched, a conflict goes through
// afterConflict, and success replaces the grid's rows with the saved ones.
void frm报销审批路径设置::saveSteps(const std::vector<rt::RouteStepRow> &rows, const std::vector<rt::RouteStepRow> &removed) {
    const QString code = currentCode();
    // The steps belong to the template the panel shows, as the list read it.
    if (!shownTemplate_.holds() || !shownTemplate_.row().handle)
        return;
    const db::ListHandle<rt::RouteTemplateRecord> listed = *shownTemplate_.row().handle;
    funds::guarded([&] {
        std::vector<rt::RouteStepRow> saved;
        const db::WriteResult r = rt::saveRouteSteps(db::Db::shared(), core::actingUser(), listed, rows, removed, &saved);
        if (r.kind == db::WriteResult::Kind::Refused) {
            MsgBox(r.reason, dlg::vbInformation);
            return;
        }
        if (!r) {
            afterConflict(r, QStringLiteral("审批路径“%1”").arg(code));
            return;
        }
        // The steps as this save left them, read inside it.
        steps_->setRows(saved);
    });
}

// Steps dropped from the grid earlier are passed along, since their absence from rows() is not the
// only thing the save is told.
void frm报销审批路径设置::comSSave_Click() { saveSteps(steps_->rows(), steps_->removedRows()); }

void frm报销审批路径设置::comSDel_Click() {
    const int i = steps_->currentItem();
    if (i < 0)
        return;
    const rt::RouteStepRow &row = steps_->rows()[size_t(i)];
    // The step as its 岗位 cell reads when stored: post, name and holder.
    const QString post = row.postCode + QLatin1Char(' ') + row.postName + QLatin1Char('[') + row.holderName + QLatin1Char(']');
    if (MsgBox(QStringLiteral("是否要删除 ") + post + QStringLiteral("这个审批环节？"), dlg::vbYesNo | dlg::vbInformation) !=
        dlg::vbYes)
        return;
    // The grid loses the step only once the save took it out: a refused save
    // leaves the grid showing what is stored and what the user has edited.
    std::vector<rt::RouteStepRow> rows = steps_->rows();
    // Starts from removals already pending and from all the grid's rows, so confirming the
    // deletion also saves other step edits not yet stored.
    std::vector<rt::RouteStepRow> removed = steps_->removedRows();
    // Only a stored step has to be named as removed; a new one just disappears from rows. This
    // comes before the erase, after which index i would mean the next step: with A, B, C and i =
    // 1, B goes to removed and rows becomes A, C.
    if (rows[size_t(i)].isStored())
        removed.push_back(rows[size_t(i)]);
    rows.erase(rows.begin() + i);
    saveSteps(rows, removed);
}
