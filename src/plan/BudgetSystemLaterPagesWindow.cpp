// Pages 3 to 5 of the budget system window laid out: the formula editor,
// the plan approval steps and the budget-adjustment approval paths, each
// with the chosen system's header. Their handlers are in each page's file.
#include "plan/BudgetSystemWindow.h"

#include "core/FormKit.h"
#include "plan/BudgetSystemLayout.h"

using namespace plan::layout;

namespace {


// The new grid belongs to `parent`, which deletes it. The column count is set after the format
// string, so `cols` has the last word: the approval step list on page 4 has ten segments in its
// format but keeps nine columns.
FlexGrid *grid(QWidget *parent, const QString &format, int cols, int left, int top, int width, int height) {
    auto *g = new FlexGrid(parent);
    placeTw(g, left, top, width, height);
    g->setFormatString(format);
    g->setCols(cols);
    g->setSelectionMode(flexSelectionByRow);
    return g;
}

// Header boxes of a page: 体系编号, 体系名称, 部门类别, 体系类型 in a row.
void headerRow(QWidget *parent, QLineEdit *(&boxes)[18], std::initializer_list<int> indices, int top) {
    // The captions go with positions, not with box numbers: the first index of `indices` gets
    // 体系编号, the last 体系类型. A caller may pass at most four, as both tables end there.
    const char *captions[] = {"体系编号", "体系名称", "部门类别", "体系类型"};
    const int lefts[] = {120, 3720, 8520, 11760};
    int i = 0;
    for (int index : indices) {
        // A caption is 900 wide and its box starts 960 to its right. The name box is wider than
        // the others: it runs from 4680 to 8400, just short of the third caption at 8520.
        kit::label(parent, QString::fromUtf8(captions[i]), lefts[i], top + 45, 900, 300);
        boxes[index] = headerBox(parent, lefts[i] + 960, top, i == 1 ? 3720 : 2160);
        ++i;
    }
}


}  // namespace

// Creates the widgets that connectPage3 wires and placePage3 stretches, so it has to run before
// both. Sizes that depend on the page are only starting values here.
void Frm预算计划体系设置::buildPage3() {
    Frame6 = frame(Picture3, QString(), 60, 30, 14880, 1080);
    // The indices run downwards here, so Text2[7] is the number and Text2[6] the name; page 5
    // passes its four upwards.
    headerRow(Frame6, Text2, {7, 6, 5, 4}, 210);
    kit::label(Frame6, QStringLiteral("科目代码"), 120, 675, 900, 300);
    // While Text2[8] is empty the page has no subject: a click in the grid then puts no reference
    // into the formula, and 保存公式 returns without writing.
    Text2[8] = headerBox(Frame6, 1080, 630, 2160);
    kit::label(Frame6, QStringLiteral("科目名称"), 3720, 675, 900, 300);
    Text2[9] = headerBox(Frame6, 4680, 630, 3720);
    kit::label(Picture3, QStringLiteral("当前所编辑行号"), 120, 1245, 1500, 300);
    Text9 = kit::textBox(Picture3, 1620, 1200, 720, 315);
    Text9->setAlignment(Qt::AlignCenter);
    // Only a starting value: the number chooses no row until Enter, a click in the grid or an
    // arrow makes one current.
    Text9->setText(QStringLiteral("1"));
    Command42[0] = kit::button(Picture3, QStringLiteral("↑"), 2460, 1170, 480, 375);
    Command42[1] = kit::button(Picture3, QStringLiteral("↓"), 3000, 1170, 480, 375);
    Frame7 = frame(Picture3, QStringLiteral("体系中已经设置的预算科目"), 60, 1620, 5400, 6120);
    MSFlexGrid3 = grid(Frame7, QStringLiteral("<序  |<科目代码        |<科目名称                  |"), 4, 120, 300, 5160, 5700);
    Frame2 = frame(Picture3, QStringLiteral("公式设置"), 5580, 1140, 9360, 4560);
    Text4 = new QPlainTextEdit(Frame2);
    placeTw(Text4, 120, 300, 9120, 1200);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The caption is also what the key types, as Command13_Click inserts the button's text. The
    // position in this string is the button's index: 9 is "0", 11 is "(" and 13 is "+". There is
    // no key for R or E, because row references come from clicking the grid.
    const char *keys = "1234567890.()+-*/";
    for (int i = 0; i < 17; ++i)
        Command13[i] = kit::button(Frame2, QString(QLatin1Char(keys[i])), 0, 0, 600, 420);
    // Five lines: 1 2 3 + -; 4 5 6 * /; 7 8 9 ← →; 0 . del; ( ) back.
    Command29[0] = kit::button(Frame2, QStringLiteral("←"), 0, 0, 600, 420);
    Command29[1] = kit::button(Frame2, QStringLiteral("→"), 0, 0, 600, 420);
    Command15 = kit::button(Frame2, QStringLiteral("del"), 0, 0, 600, 420);
    Command14 = kit::button(Frame2, QStringLiteral("back"), 0, 0, 600, 420);
    // The table alone decides where a key stands; the keys were created at 0, 0. Empty places are
    // null and are skipped below.
    QPushButton *lines[5][5] = {{Command13[0], Command13[1], Command13[2], Command13[13], Command13[14]},
                                {Command13[3], Command13[4], Command13[5], Command13[15], Command13[16]},
                                {Command13[6], Command13[7], Command13[8], Command29[0], Command29[1]},
                                {Command13[9], Command13[10], Command15, nullptr, nullptr},
                                {Command13[11], Command13[12], Command14, nullptr, nullptr}};
    for (int line = 0; line < 5; ++line)
        for (int i = 0; i < 5; ++i)
            if (lines[line][i])
                placeTw(lines[line][i], 120 + i * 660, 1620 + line * 570, 600, 420);
    Command31 = kit::button(Frame2, QStringLiteral("保存公式"), 3600, 1620, 1215, 420);
    Command30 = kit::button(Frame2, QStringLiteral("清除公式"), 3600, 2190, 1215, 420);
    Frame12 = frame(Picture3, QString(), 5580, 5760, 9360, 1260);
    kit::label(Frame12, QStringLiteral("请输入利润或费用合计科目"), 120, 345, 2400, 300);
    // Holds the subject whose formula is expanded; the expansion that 查看计算公式 shows is read from
    // this box's "Tag" property.
    Text10 = kit::textBox(Frame12, 2520, 300, 2400, 315);
    Command43[0] = kit::button(Frame12, QStringLiteral("解析计算公式"), 5040, 240, 1500, 420);
    Command43[1] = kit::button(Frame12, QStringLiteral("查看计算公式"), 6660, 240, 1500, 420);
    Command38 = kit::button(Picture3, QStringLiteral("上一步"), 12240, 7800, 1215, 420);
    Command37 = kit::button(Picture3, QStringLiteral("下一步"), 13575, 7800, 1215, 420);
    // Must stay last, as it reaches into Command13, 14, 15, 29, 30 and 31. With the keypad off, a
    // click in MSFlexGrid3 chooses the row to edit instead of adding a reference.
    EnableKeypad(false);
}

void Frm预算计划体系设置::buildPage4() {
    Frame8[0] = frame(Picture4, QString(), 60, 30, 14880, 660);
    headerRow(Frame8[0], Text2, {13, 12, 11, 10}, 210);
    Frame9 = frame(Picture4, QStringLiteral("审批环节列表"), 60, 750, 9000, 7000);
    MSFlexGrid4 = grid(Frame9, QStringLiteral("<序  |<环节序 |<部门名称            |<岗位名称            |<备注                |||||"),
                       9, 120, 300, 8760, 6000);
    Command36 = kit::button(Frame9, QStringLiteral("刷新列表"), 120, 6450, 1215, 420);
    kit::label(Picture4, QStringLiteral("环节序号"), 9240, 945, 1000, 300);
    Text5 = kit::textBox(Picture4, 10320, 900, 1200, 315);
    Command32[0] = kit::button(Picture4, QStringLiteral("↑"), 11640, 870, 480, 375);
    Command32[1] = kit::button(Picture4, QStringLiteral("↓"), 12180, 870, 480, 375);
    kit::label(Picture4, QStringLiteral("部门名称"), 9240, 1425, 1000, 300);
    Text11 = kit::textBox(Picture4, 10320, 1380, 4020, 315);
    // Read-only, so a department cannot be typed.
    Text11->setReadOnly(true);
    Command9 = kit::button(Picture4, QStringLiteral("▼"), 14340, 1380, 315, 315);
    TreeView2 = new TreeView(Picture4);
    // Starts right below the department box (1380 + 315 = 1695) and is as wide as the box and its
    // ▼ together. It takes the same space as the post, remark and button rows, so it starts
    // hidden.
    placeTw(TreeView2, 10320, 1695, 4335, 3000);
    TreeView2->hide();
    kit::label(Picture4, QStringLiteral("岗位名称"), 9240, 1905, 1000, 300);
    Combo11 = new ComboBox(Picture4);
    Combo11->setStyle(vbComboDropdownList);
    placeTw(Combo11, 10320, 1860, 4335, 315);
    kit::label(Picture4, QStringLiteral("备注"), 9240, 2385, 1000, 300);
    Text6 = new QPlainTextEdit(Picture4);
    placeTw(Text6, 10320, 2340, 4335, 1200);
    Check2 = new CheckBox(QStringLiteral("审批时采用平行审批方式"), Picture4);
    placeTw(Check2, 9240, 3720, 3600, 300);
    Command33 = kit::button(Picture4, QStringLiteral("新增"), 9240, 4200, 1215, 420);
    Command35 = kit::button(Picture4, QStringLiteral("确定"), 10575, 4200, 1215, 420);
    Command34 = kit::button(Picture4, QStringLiteral("删除"), 11910, 4200, 1215, 420);
    Command40 = kit::button(Picture4, QStringLiteral("上一步"), 12240, 7800, 1215, 420);
    Command23 = kit::button(Picture4, QStringLiteral("下一步"), 13575, 7800, 1215, 420);
}

void Frm预算计划体系设置::buildPage5() {
    Frame8[1] = frame(Picture5, QString(), 60, 30, 14880, 660);
    headerRow(Frame8[1], Text2, {14, 15, 16, 17}, 210);
    // The two limits are amounts and right-aligned by ">"; the other captioned columns are
    // left-aligned by "<".
    MSFlexGrid6 = grid(Picture5,
                       QStringLiteral("<序  |<路径编号    |<路径名称            |>利润调整额上限|>利润调整额下限|<调整科目类别    "
                                      "|<设置日期    |<终止日期    |<说明                |"),
                       10, 60, 750, 14880, 2400);
    const char *captions[] = {"编号", "名称", "上限", "下限"};
    const int lefts[] = {60, 2760, 6060, 8160};
    // The captions take Label1[41] to [44], and the two below continue with [45] and [46]:
    // placePage5 moves that whole run by index. The two limits start at "0" rather than empty.
    for (int i = 0; i < 4; ++i) {
        Label1[41 + i] = kit::label(Picture5, QString::fromUtf8(captions[i]), lefts[i], 3300, 540, 300);
        Text7[i] = kit::textBox(Picture5, lefts[i] + 600, 3240, i == 1 ? 2580 : i == 0 ? 1680 : 1380, 315);
        if (i >= 2) {
            Text7[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Text7[i]->setText(QStringLiteral("0"));
        }
    }
    Label1[45] = kit::label(Picture5, QStringLiteral("(元)"), 10200, 3300, 480, 300);
    Label1[46] = kit::label(Picture5, QStringLiteral("调整科目类别"), 10680, 3300, 1200, 300);
    Combo15 = new ComboBox(Picture5);
    Combo15->setStyle(vbComboDropdownList);
    placeTw(Combo15, 11880, 3240, 1200, 315);
    Command19 = kit::button(Picture5, QStringLiteral("调整科目类别设置"), 13140, 3210, 1680, 375);
    Label1[54] = kit::label(Picture5, QStringLiteral("说明"), 60, 3690, 540, 300);
    Text7[4] = kit::textBox(Picture5, 660, 3630, 14280, 315);
    const char *pathButtons[] = {"新增", "保存", "终止", "删除"};
    // Each step of 1335 is a button's 1215 and a gap of 120, so the fourth button starts at 4665.
    for (int i = 0; i < 4; ++i)
        Command20[i] = kit::button(Picture5, QString::fromUtf8(pathButtons[i]), 660 + i * 1335, 4080, 1215, 420);
    Frame11 = frame(Picture5, QStringLiteral("路径详细"), 60, 4560, 14880, 3780);
    MSFlexGrid5 = grid(Frame11, QStringLiteral("<序  |<部门                  |<岗位                  ||||"), 6, 120, 300, 7200, 3360);
    kit::label(Frame11, QStringLiteral("审批环节序号"), 7500, 345, 1200, 300);
    Text8[0] = kit::textBox(Frame11, 8760, 300, 960, 315);
    Text8[0]->setReadOnly(true);
    // The step number starts at 1 and cannot be typed over.
    Text8[0]->setText(QStringLiteral("1"));
    Command21[0] = kit::button(Frame11, QStringLiteral("↑"), 9840, 270, 480, 375);
    Command21[1] = kit::button(Frame11, QStringLiteral("↓"), 10380, 270, 480, 375);
    kit::label(Frame11, QStringLiteral("审批部门名称"), 7500, 825, 1200, 300);
    Text8[1] = kit::textBox(Frame11, 8760, 780, 4500, 315);
    Text8[1]->setReadOnly(true);
    Command22 = kit::button(Frame11, QStringLiteral("▼"), 13260, 780, 315, 315);
    TreeView1 = new TreeView(Frame11);
    placeTw(TreeView1, 8760, 1095, 4815, 2400);
    // As on page 4, the tree lies over the post list and the step buttons, so it starts hidden.
    TreeView1->hide();
    kit::label(Frame11, QStringLiteral("审批岗位名称"), 7500, 1305, 1200, 300);
    Combo16 = new ComboBox(Frame11);
    Combo16->setStyle(vbComboDropdownList);
    placeTw(Combo16, 8760, 1260, 4815, 315);
    const char *stepButtons[] = {"新增", "保存", "删除"};
    for (int i = 0; i < 3; ++i)
        Command25[i] = kit::button(Frame11, QString::fromUtf8(stepButtons[i]), 8760 + i * 1335, 1800, 1215, 420);
    Command24 = kit::button(Frame11, QStringLiteral("上一步"), 13440, 3240, 1215, 420);
}

// Containers are sized before what they hold, because each later line reads the size just set.
// With a page 8400 high, Frame7 becomes 8400 - 90 - 1620 = 6690 and its grid 6690 - 90 - 300 =
// 6300.
void Frm预算计划体系设置::placePage3() {
    const int pageW = widthTw(Picture3), pageH = heightTw(Picture3);
    sizeTw(Frame6, pageW - leftTw(Frame6) - 60, heightTw(Frame6));
    sizeTw(Frame7, widthTw(Frame7), pageH - 90 - topTw(Frame7));
    sizeTw(MSFlexGrid3, widthTw(MSFlexGrid3), heightTw(Frame7) - 90 - topTw(MSFlexGrid3));
    // The buttons are 420 high, so 135 stays free below them.
    for (QWidget *b : {static_cast<QWidget *>(Command37), static_cast<QWidget *>(Command38)})
        moveTopTw(b, pageH - 555);
    // Frame12 and the formula box take their width from Frame2, so this line has to precede
    // theirs.
    sizeTw(Frame2, pageW - leftTw(Frame2) - 45, heightTw(Frame2));
    sizeTw(Frame12, widthTw(Frame2), heightTw(Frame12));
    sizeTw(Text4, widthTw(Frame2) - leftTw(Text4) - 90, heightTw(Text4));
}

void Frm预算计划体系设置::placePage4() {
    const int pageW = widthTw(Picture4), pageH = heightTw(Picture4);
    sizeTw(Frame8[0], pageW - leftTw(Frame8[0]) - 60, heightTw(Frame8[0]));
    sizeTw(Frame9, widthTw(Frame9), pageH - 90 - topTw(Frame9));
    // The refresh button is placed from the frame's new height, and the grid then fills the space
    // down to 90 above the button. Sizing the grid first would use the button's old place.
    bottomAboveTw(Command36, heightTw(Frame9), 90);
    sizeTw(MSFlexGrid4, widthTw(MSFlexGrid4), topTw(Command36) - 90 - topTw(MSFlexGrid4));
    for (QWidget *b : {static_cast<QWidget *>(Command40), static_cast<QWidget *>(Command23)})
        moveTopTw(b, pageH - 555);
}

// Laid out from the bottom up: the detail frame keeps its height, each row above is placed from
// the one below it, and the path grid takes the height that is left. With Frame11 at 4560 the
// buttons go to 4080, the remark box to 3630 and the field row to 3240, which leaves the grid 3240
// - 90 - 750 = 2400.
void Frm预算计划体系设置::placePage5() {
    const int pageW = widthTw(Picture5), pageH = heightTw(Picture5);
    sizeTw(Frame8[1], pageW - leftTw(Frame8[1]) - 60, heightTw(Frame8[1]));
    sizeTw(Frame11, pageW - leftTw(Frame11) - 60, heightTw(Frame11));
    bottomAboveTw(Frame11, pageH, 90);
    for (QPushButton *b : Command20)
        moveTopTw(b, topTw(Frame11) - 480);
    moveTopTw(Text7[4], topTw(Command20[0]) - 450);
    moveTopTw(Label1[54], topTw(Text7[4]) + 60);
    // The casts give the braced list one element type, without which the loop over text boxes, a
    // combo box and a button does not compile.
    for (QWidget *w : {static_cast<QWidget *>(Text7[0]), static_cast<QWidget *>(Text7[1]),
                       static_cast<QWidget *>(Text7[2]), static_cast<QWidget *>(Text7[3]),
                       static_cast<QWidget *>(Combo15), static_cast<QWidget *>(Command19)})
        moveTopTw(w, topTw(Text7[4]) - 390);
    // Label1[54] is not in this run because it belongs to the remark box, one row lower.
    for (int i = 41; i <= 46; ++i)
        moveTopTw(Label1[i], topTw(Text7[0]) + 60);
    // Comes last because it needs the final place of the field row and the new width of Frame11.
    sizeTw(MSFlexGrid6, widthTw(Frame11), topTw(Text7[0]) - 90 - topTw(MSFlexGrid6));
}
