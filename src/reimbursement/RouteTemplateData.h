#pragma once
#include "core/ActingUser.h"
#include "funds/DepartmentPosts.h"
#include "funds/QuotaPlanData.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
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

// The menu item of the route settings window, whose right every write of
// templates and their steps needs. Routes name posts, not who keeps them:
// the superuser, to whom every menu item is open, keeps them too.
inline const core::Right kRouteRight{QStringLiteral("报销审批路径设置"), QStringLiteral("报销审批路径设置"), true};

struct RouteTemplate;

// A template (经费报销路径设置) as the template list reads it: its image for
// the edit panel's save, its handle for ending and deleting it and for the
// writes of its steps.
class RouteTemplateRecord {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(RouteTemplateRecord)
    friend std::vector<RouteTemplate> loadLiveTemplates(const db::Db &db);
};

// A step of a template (经费报销审批路径详细) as the step grid reads it, the
// whole row but its stamp (CzyDH, UpdateDate): its place 序 included, so
// that a window that read another order cannot write its own back. It names
// its template by 路径编号.
class RouteStepRecord : public db::RowUnderValue<RouteTemplateRecord, u"路径编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(RouteStepRecord)
    friend std::vector<funds::PostRowOf<RouteStepRecord>> loadRouteSteps(const db::Db &db, const QString &templateCode);
};
using RouteStepRow = funds::PostRowOf<RouteStepRecord>;

// One live template as the list shows it.
struct RouteTemplate {
    qint64 id = 0;
    QString code;  // 路径编号
    QString name;
    funds::CodeName category;
    AmountBand band;
    QDate start;
    QString notes;
    std::optional<db::Image<RouteTemplateRecord>> image;         // as read, which its update is checked against
    std::optional<db::ListHandle<RouteTemplateRecord>> handle;  // what ending, deleting and its steps take
};

// The fund categories without 终止日期, as stored.
std::vector<funds::CodeName> liveFundCategories(const db::Db &db);
// The live templates (no 终止日期) whose category row exists, by category
// code, then template code.
std::vector<RouteTemplate> loadLiveTemplates(const db::Db &db);

// What the edit panel saves: a new template (without an image), or the
// stored one as the window read it, which keeps its code and its category.
struct TemplateEdit {
    QString name;
    QString categoryCode;
    AmountBand band;
    QDate start;
    QString notes;  // empty: NULL
    std::optional<db::Image<RouteTemplateRecord>> asRead;  // RouteTemplate::image; none for a new one
};

// Adds or updates a template in one transaction with its category held, the
// acting user its CzyDH. Refused when he may not act now with the route
// window's right, and when the band overlaps the band of another live
// template of the category (the message names it); Gone when the category
// row is missing (new template) or the template was deleted or ended
// meanwhile, ChangedMeanwhile when it was changed. A new template takes the
// largest 流水号 plus one, bumped while its code is taken, and the next one
// when another workstation takes it meanwhile. Done carries the template's
// ID.
// `listed`, when given, receives the live templates as this save left them
// (loadLiveTemplates), read inside it before it committed.
db::WriteResult saveTemplate(const db::Db &db, const core::ActingUser &user, const TemplateEdit &edit,
                             std::vector<RouteTemplate> *listed = nullptr);

// Ends a live template of the list (终止日期 = the server's date); its steps
// stay. Gone when it was ended or deleted meanwhile.
db::WriteResult endTemplate(const db::Db &db, const core::ActingUser &user,
                            const db::ListHandle<RouteTemplateRecord> &listed);
// The same for the template as the window showed it: ChangedMeanwhile when
// it is no longer as shown (renamed, its band or category changed).
db::WriteResult endTemplate(const db::Db &db, const core::ActingUser &user, const db::Image<RouteTemplateRecord> &shown);

// Deletes the template as the window's list showed it, when it has no live
// step; refused with the message of the window otherwise. Gone when it was
// deleted meanwhile, ChangedMeanwhile when it is no longer as shown
// (renamed, its band or category changed, ended).
db::WriteResult deleteTemplate(const db::Db &db, const core::ActingUser &user,
                               const db::Image<RouteTemplateRecord> &shown);

// The live steps of a template in 序 order, with their images. A step whose
// department or post is missing (or whose post is no longer the
// department's) is listed marked, so that it can be removed: it still
// blocks deleting the template.
std::vector<RouteStepRow> loadRouteSteps(const db::Db &db, const QString &templateCode);

// Writes the steps of a live template of the list in one transaction, the
// template held, the acting user their CzyDH: the removed stored steps
// deleted, the others updated or inserted with 序 = their position (1 for
// the first). Every stored step written or removed is held as it was read
// (its image): one of another template is refused, one changed (moved, put
// at another post, renumbered by another save) or deleted meanwhile is
// ChangedMeanwhile, as is a step another workstation added meanwhile, and
// nothing is written. Refused when the user may not act now with the route
// window's right, when a step lacks its department or post, or its post
// does not belong to its department or answers to nobody, and when one
// stored step comes twice; Gone when the template was ended or deleted
// meanwhile.
// `saved`, when given, receives the template's steps as this save left them,
// read inside it before it committed.
db::WriteResult saveRouteSteps(const db::Db &db, const core::ActingUser &user,
                               const db::ListHandle<RouteTemplateRecord> &listed, const std::vector<RouteStepRow> &steps,
                               const std::vector<RouteStepRow> &removed, std::vector<RouteStepRow> *saved = nullptr);

}  // namespace reimbursement
