#pragma once
#include "funds/DepartmentPosts.h"
#include "funds/QuotaPlanData.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The approval routes of school-funds reimbursements: templates
// (经费报销路径设置) per fund category and amount band, each with its ordered
// steps (经费报销审批路径详细). Submission takes the steps of the one live
// template of the form's category whose band takes the form's largest line.
namespace reimbursement {

// An amount band; a bound of 0 is no bound. It takes an amount M when
// (lower = 0 or lower <= M) and (upper = 0 or M < upper): the lower bound
// counts as reached, the upper one does not.
struct AmountBand {
    Money lower;
    Money upper;
};
bool bandTakes(const AmountBand &band, Money amount);
// Whether some amount of at least 0 lies in both bands.
bool bandsOverlap(const AmountBand &a, const AmountBand &b);
// "0.00 - 5000.00", an open upper bound as "不限".
QString bandText(const AmountBand &band);

// Reads the two bound boxes: each must be an amount of at most two decimals
// not below 0, and the lower one below the upper one when both are set. The message for the user
// when they are not.
struct BandReading {
    std::optional<AmountBand> band;
    QString problem;
};
BandReading readBand(const QString &lowerText, const QString &upperText);

// "B" followed by the running number, at least four digits (B0001, B10000).
QString routeTemplateCode(qint64 running);

// One live template as the list shows it.
struct RouteTemplate {
    qint64 id = 0;
    QString code;  // 路径编号
    QString name;
    funds::CodeName category;
    AmountBand band;
    QDate start;
    QString notes;
    db::RecordImage image;  // as read, which its update is checked against
};

// The fund categories without 终止日期, as stored.
std::vector<funds::CodeName> liveFundCategories(const db::Db &db);
// The live templates (no 终止日期) whose category row exists, by category
// code, then template code.
std::vector<RouteTemplate> loadLiveTemplates(const db::Db &db);

// What the edit panel saves. id 0 adds a template; otherwise the stored
// template keeps its code and its category.
struct TemplateEdit {
    qint64 id = 0;
    QString name;
    QString categoryCode;
    AmountBand band;
    QDate start;
    QString notes;  // empty: NULL
    // The stored template as the window read it (RouteTemplate::image);
    // required for an update.
    db::RecordImage asRead;
};

// Adds or updates a template in one transaction with its category held.
// Refused when the band overlaps the band of another live template of the
// category (the message names it); Gone when the category row is missing
// (new template) or the template was deleted or ended meanwhile. A new
// template takes the largest 流水号 plus one, bumped while its code is
// taken, and the next one when another workstation takes it meanwhile. Done
// carries the template's ID.
db::WriteResult saveTemplate(const db::Db &db, const TemplateEdit &edit, const QString &userId);

// Ends a live template (终止日期 = the server's date); its steps stay.
db::WriteResult endTemplate(const db::Db &db, qint64 id, const QString &userId);

// Deletes a template that has no live step; refused with the message of
// the window otherwise.
db::WriteResult deleteTemplate(const db::Db &db, qint64 id);

// The live steps of a template in 序 order. A step whose department or post
// is missing (or whose post is no longer the department's) is listed marked,
// so that it can be removed: it still blocks deleting the template.
std::vector<funds::PostRow> loadRouteSteps(const db::Db &db, const QString &templateCode);

// Writes the steps of a live template in one transaction: the removed
// stored steps deleted, the others updated or inserted with 序 = their
// position (1 for the first). Refused when a step lacks its department or
// post, or its post does not belong to its department; Gone when the
// template was ended or deleted meanwhile, ChangedMeanwhile when a stored
// step was deleted meanwhile.
db::WriteResult saveRouteSteps(const db::Db &db, const QString &templateCode, const std::vector<funds::PostRow> &steps,
                               const std::vector<qint64> &removedIds, const QString &userId);

}  // namespace reimbursement
