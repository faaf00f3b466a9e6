/*
 * Lets the user put together the circulation path of one contract and submits it. The contract is
 * read first, then the default path of its type fills the grid, and from there the grid itself
 * holds the path: fillLine writes a line, numberLines gives the lines their mode and numbers, and
 * steps() reads the codes back for Command9_Click. Nothing is stored before that submission. The
 * captions of Command2 and Command6 hold the input mode (plain, adding, or ticking posts in the
 * tree), so the handlers compare them. contract_ keeps the contract as read, for the service to
 * check at submission.
 */
#include "contracts/CirculationSubmissionWindow.h"

#include "contracts/CirculationDepartmentTree.h"
#include "contracts/CirculationPathGrid.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

namespace cc = contracts::circulation;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// These texts are data as well as display: the path's mode and the decision right are read back
// from the grid by comparing cells with them, and the input mode by comparing button captions. A
// cell or caption written with another wording would not be recognised.
const QString kParallel = u("单级流转");
const QString kSequential = u("多级流转");
const QString kRight = u("有");
const QString kNoRight = u("无");
const QString kAddMode = u("取消新增");
const QString kNormal = u("新增");
const QString kFinishSelection = u("选择");
const QString kAdd = u("添加");
const QString kCancelSelection = u("取消");

// Grid columns.
enum : int { kNo = 0, kNumber, kDepartment, kPost, kRightCol, kStep, kMode, kId };

// Positions, counted from 1, in the image list the constructor gives the tree. The handlers also
// use a node's image to tell a department from a post, so the order of the icons there must match.
constexpr int kDepartmentImage = 1;
constexpr int kPostImage = 2;

// The code before the first blank: "12 Manager" gives "12". Duplicate checks and the submitted
// steps go by this code and not by the whole text.
QString codeOf(const QString &text) { return text.trimmed().section(QLatin1Char(' '), 0, 0); }

}  // namespace

frm合同提交流转::frm合同提交流转() {
    setCaption(u("合同提交流转"));
    core::UseFixedDialogFrame(this, 9800, 6250);

    MSFlexGrid1 = new FlexGrid(this);
    cc::formatPathGrid(MSFlexGrid1);
    placeTw(MSFlexGrid1, 120, 120, 9450, 3700);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    // Drops down over the grid from the department box.
    TreeView1 = new TreeView(this);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)});
    placeTw(TreeView1, 600, 120, 4700, 3700);
    TreeView1->hide();
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &ItemTreeWidget::DblClick, this, [this] { TreeView1_DblClick(); });

    Label1[0] = kit::label(this, u("部门"), 120, 4020, 500, 300);
    Text13 = kit::textBox(this, 600, 3990, 4400, 300);
    // Department and post come from the tree or from a grid line, never from typing, so their
    // texts keep the "code name" form that codeOf takes apart.
    Text13->setReadOnly(true);
    Command10 = kit::button(this, u("▼"), 5000, 3990, 300, 300);
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    Label1[1] = kit::label(this, u("岗位"), 5500, 4020, 500, 300);
    Text1 = kit::textBox(this, 6000, 3990, 3570, 300);
    Text1->setReadOnly(true);

    Check1 = new CheckBox(kParallel, this);
    placeTw(Check1, 600, 4500, 1300, 300);
    Label1[2] = kit::label(this, u("环节序号"), 2200, 4530, 900, 300);
    Text14 = kit::textBox(this, 3100, 4500, 800, 300);
    // The step number follows from the line's position and the mode, so it is shown but not
    // entered.
    Text14->setEnabled(false);
    Check2 = new CheckBox(u("决策权"), this);
    placeTw(Check2, 4300, 4500, 1100, 300);

    Command1 = kit::button(this, u("显示默认流程"), 600, 5100, 1500, 420);
    Command2 = kit::button(this, kNormal, 2300, 5100, 1200, 420);
    Command6 = kit::button(this, kAdd, 3700, 5100, 1200, 420);
    Command8 = kit::button(this, u("删除"), 5100, 5100, 1200, 420);
    Command9 = kit::button(this, u("确定"), 6800, 5100, 1200, 420);
    QFont bold = Command9->font();
    bold.setBold(true);
    Command9->setFont(bold);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
}

void frm合同提交流转::Form_Load() { CenterInMdi(this); }

// The window can be given another contract while it is in use. The contract is read before the
// path because the stored type may replace the one passed in, and the default path depends on the
// type. Once a path has been loaded, the input mode, the boxes and the lines are all reset for the
// new contract.
void frm合同提交流转::setContract(const QString &number, const QString &typeCode) {
    Tag = number + QLatin1Char(' ') + typeCode;
    number_ = number;
    typeCode_ = typeCode;
    readContract();
    if (!pathLoaded_)
        return;  // the first activation loads it
    endMultiSelection();
    Command2->setText(kNormal);
    clearBoxes();
    LoadDefaultPath();
}

// Returns true only when the stored type differs from the one held so far. False covers an
// unchanged type, a missing contract and a failed read alike. contract_ is emptied first, so after
// the latter two a submission reports the contract as gone instead of using an old image.
bool frm合同提交流转::readContract() {
    contract_.reset();
    try {
        if (const std::optional<cc::ContractHead> head = cc::contractHead(db::Db::shared(), number_)) {
            contract_ = head->image;
            // Compared before typeCode_ takes the stored value, or the difference would be lost.
            const bool typeChanged = head->typeCode != typeCode_;
            typeCode_ = head->typeCode;
            Tag = number_ + QLatin1Char(' ') + typeCode_;
            return typeChanged;
        }
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    return false;
}

// The tree is rebuilt at each activation; the grid keeps the user's lines
// and is loaded once per request (and by 显示默认流程).
void frm合同提交流转::Form_Activate() {
    // When the tree cannot be read, the path is not loaded either, and pathLoaded_ is left as it
    // was, so the next activation tries again.
    try {
        DataToTreeView();
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    if (!pathLoaded_)
        LoadDefaultPath();
}

void frm合同提交流转::DataToTreeView() { contracts::circulation::FillCirculationDepartmentTree(TreeView1); }

void frm合同提交流转::LoadDefaultPath() {
    // Set before the read, so a failed one counts as loaded too: later activations leave the grid
    // empty, and the default path button or another contract loads it anew.
    pathLoaded_ = true;
    edited_ = false;
    MSFlexGrid1->setRows(1);
    cc::DefaultPath path;
    try {
        path = cc::defaultPathOfTypeCode(db::Db::shared(), typeCode());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    for (const cc::ShownStep &s : path.steps) {
        const int row = MSFlexGrid1->Rows();
        MSFlexGrid1->setRows(row + 1);
        fillLine(row, s.departmentText, s.postText, s.step.decisionRight);
    }
    if (lineCount() > 0)
        MSFlexGrid1->setTextMatrix(1, kMode, path.parallel ? kParallel : kSequential);
    numberLines();
    Check1->setValue(path.parallel ? 1 : 0);
    // The mode belongs to the path as a whole, so it can be chosen only while there are no lines.
    Check1->setEnabled(lineCount() == 0);
}

void frm合同提交流转::Command1_Click() {
    // Adding mode is not ended here, so the next add then appends to the default path just loaded.
    if (Command2->text() == kFinishSelection)
        endMultiSelection();
    LoadDefaultPath();
}

void frm合同提交流转::clearBoxes() {
    Text13->clear();
    Text1->clear();
    Text14->clear();
    Check2->setValue(0);
}

// Leaves the line number, mode and step number unset: numberLines has to follow, and for a first
// line the caller must write the mode beforehand, since numberLines takes it from there. The ID is
// blank because the line is not stored yet.
void frm合同提交流转::fillLine(int row, const QString &department, const QString &post, bool decisionRight) {
    MSFlexGrid1->setTextMatrix(row, kNumber, contractNumber());
    MSFlexGrid1->setTextMatrix(row, kDepartment, department.trimmed());
    MSFlexGrid1->setTextMatrix(row, kPost, post.trimmed());
    MSFlexGrid1->setTextMatrix(row, kRightCol, decisionRight ? kRight : kNoRight);
    MSFlexGrid1->setTextMatrix(row, kId, QString());
}

// The first line decides once there is one; the check box counts only for an empty path.
bool frm合同提交流转::parallel() const {
    return lineCount() > 0 ? MSFlexGrid1->TextMatrix(1, kMode) == kParallel : Check1->Value() == 1;
}

// Every line follows the first line's mode and is numbered as it will be
// stored: 0 on a parallel path, its position on a sequential one.
void frm合同提交流转::numberLines() {
    const bool par = parallel();
    for (int r = 1; r <= lineCount(); ++r) {
        MSFlexGrid1->setTextMatrix(r, kNo, QString::number(r));
        MSFlexGrid1->setTextMatrix(r, kMode, par ? kParallel : kSequential);
        MSFlexGrid1->setTextMatrix(r, kStep, par ? QStringLiteral("0") : QString::number(r));
    }
    WidenGridColumnsToText(MSFlexGrid1, {kNo, kNumber, kDepartment, kPost, kRightCol, kStep, kMode});
}

// Goes by post code alone, so the same code under another department is also a duplicate.
// `exceptRow` is the line about to be overwritten, which may keep its own post; -1 exempts no
// line.
bool frm合同提交流转::postOnPath(const QString &postCode, int exceptRow) const {
    for (int r = 1; r <= lineCount(); ++r)
        if (r != exceptRow && codeOf(MSFlexGrid1->TextMatrix(r, kPost)) == postCode)
            return true;
    return false;
}

void frm合同提交流转::showTree(bool on) {
    TreeView1->setVisible(on);
    if (on)
        TreeView1->raise();
}

// Back to plain input. Lines already in the grid are not touched, so this serves both for
// cancelling and after the ticked posts were added.
void frm合同提交流转::endMultiSelection() {
    showTree(false);
    TreeView1->setCheckboxes(false);
    Command2->setText(kNormal);
    Command6->setText(kAdd);
    Command8->setEnabled(true);
    Command9->setEnabled(true);
}

void frm合同提交流转::highlightRow(int row) {
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(1);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

// With the parallel box ticked, the first click opens the tree for ticking posts and the second
// adds the ticked ones. Otherwise the button switches adding mode on and off, and Command6_Click
// adds the lines one by one.
void frm合同提交流转::Command2_Click() {
    clearBoxes();
    const QString caption = Command2->text();
    if (Check1->Value() == 1) {
        if (caption == kNormal) {
            // Several posts of a parallel path at once, ticked in the tree.
            Command2->setText(kFinishSelection);
            Command6->setText(kCancelSelection);
            TreeView1->setCheckboxes(true);
            Command8->setEnabled(false);
            Command9->setEnabled(false);
            for (int i = 1; i <= TreeView1->Nodes().Count(); ++i)
                TreeView1->Nodes().Item(i)->setChecked(false);
            showTree(true);
            return;
        }
        for (int i = 1; i <= TreeView1->Nodes().Count(); ++i) {
            Node *n = TreeView1->Nodes().Item(i);
            // Departments can be ticked as well but give no line. Lines added earlier in this loop
            // are already in the grid, so a post code ticked under two departments is added once.
            if (!n->Checked() || n->Image != kPostImage || !n->Parent() || postOnPath(codeOf(n->Text()), -1))
                continue;
            const int row = MSFlexGrid1->Rows();
            MSFlexGrid1->setRows(row + 1);
            // Ticked posts start without the decision right. It is given afterwards by clicking
            // the line, ticking the box and pressing the add button, which overwrites that line.
            fillLine(row, n->Parent()->Text(), n->Text(), false);
            if (row == 1)
                MSFlexGrid1->setTextMatrix(1, kMode, kParallel);
            MSFlexGrid1->setRow(row);
        }
        numberLines();
        endMultiSelection();
        Check1->setEnabled(lineCount() == 0);
        edited_ = true;
        return;
    }
    const bool hasLines = lineCount() > 0;
    Check1->setEnabled(!hasLines);
    if (caption == kNormal) {
        Command2->setText(kAddMode);
        if (hasLines) {
            Check1->setValue(parallel() ? 1 : 0);
            // The number the next line will get: with three sequential lines the box shows 4.
            Text14->setText(parallel() ? QStringLiteral("0") : QString::number(lineCount() + 1));
        }
        return;
    }
    Command2->setText(kNormal);
    if (hasLines) {
        // Leaving adding mode makes the last line current and loads it into the boxes, so they
        // again show the line the add button would overwrite.
        MSFlexGrid1->setRow(lineCount());
        MSFlexGrid1_Click();
    }
}

void frm合同提交流转::Command10_Click() { showTree(!TreeView1->isVisible()); }

// Posts are read when their department is first clicked, which spares reading those of every
// department for the tree. The Tag marks a department as done, even one without posts, so a second
// click adds no duplicates.
void frm合同提交流转::TreeView1_NodeClick(Node *node) {
    if (!node || node->Tag == QStringLiteral("OK") || node->Image != kDepartmentImage)
        return;
    try {
        // The key is "B" and the department code, so "B0102" asks for the posts of "0102".
        for (const cc::PostChoice &p : cc::departmentPosts(db::Db::shared(), node->Key().mid(1)))
            TreeView1->Nodes().Add(node, tvwChild, QStringLiteral("G") + p.code, p.nodeText, kPostImage);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Marked only after the posts were read, so a failed read is tried again at the next click.
    node->Tag = QStringLiteral("OK");
    node->setExpanded(true);
}

void frm合同提交流转::TreeView1_DblClick() {
    Node *node = TreeView1->SelectedItem();
    if (!node)
        return;
    showTree(false);
    // While posts are being ticked, a double click fills no post; the ticks decide what is added.
    if (TreeView1->Checkboxes()) {
        Text13->setText(node->Text());
        return;
    }
    if (node->Image == kPostImage && node->Parent()) {
        Text13->setText(node->Parent()->Text());
        Text1->setText(node->Text());
        return;
    }
    // A post of another department does not stay beside this one.
    if (codeOf(Text13->text()) != codeOf(node->Text()))
        Text1->clear();
    Text13->setText(node->Text());
}

// One button with two meanings, told apart by its caption: while posts are being ticked it
// cancels, otherwise it writes the boxes to a line.
void frm合同提交流转::Command6_Click() {
    if (Command6->text() == kCancelSelection) {
        endMultiSelection();
        clearBoxes();
        return;
    }
    if (Text13->text().trimmed().isEmpty()) {
        core::showProgramNamed(u("请选择部门！"));
        return;
    }
    if (Text1->text().trimmed().isEmpty()) {
        core::showProgramNamed(u("请选择岗位！"));
        return;
    }
    // Outside add mode the current line is overwritten; with no line to
    // overwrite, the line is added.
    const bool append = Command2->text() == kAddMode || lineCount() == 0 || MSFlexGrid1->Row() < 1;
    const int row = append ? MSFlexGrid1->Rows() : MSFlexGrid1->Row();
    // When overwriting, the line's own row is exempt, so its decision right can change while its
    // post stays. The grid grows only after this check, so a rejected input leaves no blank line
    // behind.
    if (postOnPath(codeOf(Text1->text()), append ? -1 : row)) {
        core::showProgramNamed(u("此岗位信息已存在！"));
        return;
    }
    if (append)
        MSFlexGrid1->setRows(row + 1);
    fillLine(row, Text13->text(), Text1->text(), Check2->Value() == 1);
    edited_ = true;
    // A single line has no other to take its mode from, so the check box supplies it before
    // numberLines reads it back.
    if (lineCount() == 1)
        MSFlexGrid1->setTextMatrix(1, kMode, Check1->Value() == 1 ? kParallel : kSequential);
    numberLines();
    MSFlexGrid1->setRow(row);
    Check1->setEnabled(false);
    if (Command2->text() == kAddMode)
        Text14->setText(parallel() ? QStringLiteral("0") : QString::number(lineCount() + 1));
}

void frm合同提交流转::MSFlexGrid1_Click() {
    // The header row and an empty grid are ignored, leaving the boxes as they are.
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row > lineCount())
        return;
    Text13->setText(MSFlexGrid1->TextMatrix(row, kDepartment));
    Text1->setText(MSFlexGrid1->TextMatrix(row, kPost));
    Check1->setEnabled(false);
    Check1->setValue(MSFlexGrid1->TextMatrix(row, kMode) == kParallel ? 1 : 0);
    Text14->setText(MSFlexGrid1->TextMatrix(row, kStep));
    Check2->setValue(MSFlexGrid1->TextMatrix(row, kRightCol) == kRight ? 1 : 0);
    highlightRow(row);
}

void frm合同提交流转::Command8_Click() {
    const int row = MSFlexGrid1->Row();
    // With one line or none, the grid is cut back to its header, whichever row is current.
    if (lineCount() <= 1) {
        MSFlexGrid1->setRows(1);
    } else if (row >= 1 && row <= lineCount()) {
        const QString mode = MSFlexGrid1->TextMatrix(1, kMode);
        MSFlexGrid1->RemoveItem(row);
        MSFlexGrid1->setTextMatrix(1, kMode, mode);  // the path keeps its mode
    }
    edited_ = true;
    numberLines();
    clearBoxes();  // what they held is no longer on the path
    Check1->setEnabled(lineCount() == 0);
}

// The order of the lines is the order of the steps. Neither step numbers nor the mode are
// included; the mode is passed to the submission separately.
std::vector<cc::Step> frm合同提交流转::steps() const {
    std::vector<cc::Step> out;
    for (int r = 1; r <= lineCount(); ++r)
        out.push_back({codeOf(MSFlexGrid1->TextMatrix(r, kDepartment)), codeOf(MSFlexGrid1->TextMatrix(r, kPost)),
                       MSFlexGrid1->TextMatrix(r, kRightCol) == kRight});
    return out;
}

void frm合同提交流转::Command9_Click() {
    // Remains "gone" when no contract could be read, and then the last message below applies.
    db::WriteResult r = db::WriteResult::gone();
    bool stillOpen = false;
    try {
        const db::Db db = db::Db::shared();
        if (contract_)
            r = cc::submit(db, core::actingUser(), *contract_, steps(),
                           parallel() ? cc::Mode::Parallel : cc::Mode::Sequential, cc::SubmittedFrom::SubmissionWindow);
        // Asked only after a submission that did not go through: no refusal means the contract can
        // still be submitted, and the window stays open with the user's lines.
        stillOpen = !r.isDone() && !cc::submissionRefusal(db, contractNumber());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    if (r.isDone()) {
        Unload();
        return;
    }
    if (r.kind == db::WriteResult::Kind::ChangedMeanwhile && stillOpen) {
        // Changed but still to be submitted: the contract is read again and
        // the path the user put together stays for another 确定.
        core::showProgramNamed(QStringLiteral("合同%1已被其他用户修改，数据已重新读取，请核对后再提交。").arg(contractNumber()));
        // A contract now of another type goes along its new type's default
        // path: the lines shown were the old type's.
        if (readContract()) {
            endMultiSelection();
            clearBoxes();
            LoadDefaultPath();
        }
        return;
    }
    // A refusal brings its own reason. What else gets here is a contract that is gone, or one
    // changed so that it can no longer be submitted, and both get the same text.
    core::showProgramNamed(r.kind == db::WriteResult::Kind::Refused ? r.reason : cc::kNoSuchContract);
    // A path the user can correct stays; a contract submitted or voided
    // meanwhile, or gone, has nothing left to submit here.
    if (!stillOpen)
        Unload();
}
