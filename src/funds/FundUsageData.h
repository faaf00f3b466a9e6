#pragma once
#include "platform/db/Db.h"

#include <QDate>
#include <QString>
#include <vector>

// The funds that the usage reports offer: research projects under the
// access rule, started special and managed funds that have not ended.
namespace funds {

struct UsageFund {
    QString code;
    QString name;
    QString leader;  // 负责人 of a research project
    QString text() const { return code + QLatin1Char(' ') + name; }
};

// Who asks: the logged-on user and the department and post he works in.
struct Viewer {
    QString userId;
    QString deptCode;
    QString postCode;
};

// Locked research projects that have not ended: all of them for a viewer
// whose department holds the "课题管理" right for every post or for his
// post, else those of which he is the current first reviewer (member with
// 报销 = 1 who has not left); by number.
std::vector<UsageFund> visibleProjects(const db::Db &db, const Viewer &v);
// The same rule for one project, for every path that opens its figures.
bool mayViewProject(const db::Db &db, const Viewer &v, const QString &projectCode);

// Funds whose execution has started and whose end is not before the month
// of `today`, by number.
std::vector<UsageFund> startedSpecialFunds(const db::Db &db, const QDate &today);
std::vector<UsageFund> startedManagedFunds(const db::Db &db, const QDate &today);

}  // namespace funds
