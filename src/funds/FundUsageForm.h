// The window of the usage reports of research, special and managed funds;
// each is opened by its own menu item through its named class
// (ResearchUsageWindow.h and its siblings).
#pragma once
#include "funds/FundUsageData.h"
#include "ledger/FundUsage.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <functional>

// What tells the reports of the family apart.
struct UsageReportConfig {
    QString caption;
    QString prompt;           // 请选择课题
    int promptLeftTw = 780;
    ledger::FundKind kind = ledger::FundKind::Research;
    bool showsLeader = false;
    int panelWidthTw = 9825, panelHeightTw = 5355;
    int detailWidthTw = 9795, detailHeightTw = 4515;
    int returnLeftTw = 8040, returnTopTw = 4800;
    // The funds offered, and whether a fund's figures may be opened (the
    // research report's access rule; the others offer every listed fund).
    std::function<std::vector<funds::UsageFund>(const db::Db &)> funds;
    std::function<bool(const db::Db &, const QString &code)> mayOpen;
};

// For one fund chosen in the list: its plan per subject, what reimbursements
// used of each subject and the balance, with a total row; a click on a
// subject's "…" opens a floating panel with the counted lines behind it.
// Reads only.
class FundUsageForm : public Form {
public:
    explicit FundUsageForm(UsageReportConfig config);

    enum : int { cNo = 0, cSubject, cPlan, cUsed, cBalance, cDetail, cCount };
    enum : int { lNo = 0, lDate, lReimburser, lSummary, lAmount, lCount };
    static inline const QString kDetailMark = QString(QChar(0x2026));

    PictureBox *Picture1;
    Shape *Shape1[3] = {};
    QLabel *Label1[4] = {};
    PictureBox *Picture2;  // 退出
    QLabel *Label5;
    ComboBox *Combo1;
    FlexGrid *MSFlexGrid1;
    PictureBox *Picture3;  // detail panel
    FlexGrid *MSFlexGrid2;
    PictureBox *Picture4;  // 返回
    QLabel *Label2;

    const std::vector<funds::UsageFund> &fundList() const { return funds_; }

    void 课题列表();
    void 明细清单列表(const QString &fund, const QString &subject);
    void Combo1_Click();
    void MSFlexGrid1_Click();

protected:
    void Form_Load() override;
    void Form_Resize() override;

private:
    void buildHeader();
    void buildDetailPanel();
    void connectEvents();
    void showUsage(const std::vector<ledger::SubjectUsage> &rows);
    void clearShownFund();
    void placePanel();
    void fitColumns(FlexGrid *g, const std::vector<int> &units);
    QString chosenFund() const;

    UsageReportConfig config_;
    std::vector<funds::UsageFund> funds_;
    std::vector<ledger::SubjectUsage> usage_;
    QString shownFund_;
};
