// frm经费运行情况: menu 经费运行情况.
#pragma once
#include "plan/FundsRunningReport.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/Line.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The funds running report: for one year and month, the school funds of the
// year's started annual plan by fund category and item (plan, balance
// before the month, used in the month, balance after it), and the special
// funds and research projects running in that month (plan, received and
// used up to the end of the month, balance), each list with its totals.
// It only reads the database. Every activation brings it back to the
// current year and month.
class frm经费运行情况 : public Form {
public:
    frm经费运行情况();

    QPushButton *Command1;  // 关闭
    PictureBox *Picture1;   // the centred page
    PictureBox *Picture2;   // special funds panel
    PictureBox *Picture3;   // research projects panel
    QLabel *Label1[5];      // titles
    QLabel *Label2[15];     // "合计" and the totals
    QLineEdit *Text1;       // the year
    OptionButton *Option1[12];  // the months
    Shape *Shape1[3];       // title bands
    Shape *Shape2[15];      // column frames
    Shape *Shape3[3];       // totals bands
    Line *Line1[2];
    FlexGrid *MSFlexGrid1;  // school funds
    FlexGrid *MSFlexGrid2;  // special funds
    FlexGrid *MSFlexGrid3;  // research projects

    void Command1_Click();
    void Option1_Click(int index);
    void Text1_Change();
    void Picture1_Resize();

    // The number of the started annual plan of the year text, or "".
    QString 获取计划编号(const QString &yearText) const;
    void 数据显示(int month);
    void 专项数据显示(int month);
    void 课题数据显示(int month);
    // Writes the totals of a list (1 school funds, 2 special funds, 3
    // research projects) and fits the grid's height.
    void 合计处理(int kind);

protected:
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildPage();
    void buildFundPanel(PictureBox *panel, int first, const QString &title, const QString &caption, int gridTop,
                        int frameTop, int frameHeight);
    void placeTotals(int first, int top);
    void frameAsMaximizedChild();
    void chooseMonth(int month);
    void releaseMonths();
    // Every list and total emptied: what they showed was of another year.
    void clearFigures();
    void enableMonths(int upTo);
    void fitGridHeight(int kind);
    // The year of the year box as a number, or 0 when it is none.
    int year() const;

    plan::FundsRunningReport report_;
    std::vector<plan::SchoolFundsRow> schoolRows_;
    std::vector<plan::FundRow> specialRows_;
    std::vector<plan::FundRow> researchRows_;
    bool framed_ = false;
    bool activating_ = false;
};
