// The fund categories of the school funds, each with its colour and the
// department and post that review its forms first; one has ended.
#include "admin/Demo.h"

#include <QDate>

namespace admin::demo {

void fillCategories(const db::Db &db, QTextStream &out) {
    struct Category {
        const char *code, *name, *department, *post;
        int forReimbursement;
        int colour;  // 00BBGGRR, one of the category window's palette
        const char *note;
        QDate ended;
    };
    const QDate started(2020, 1, 1);
    const Category categories[] = {
        {"01", "教学经费", "003", "003001", 1, 0x00B4FEFE, "教学运行与课程建设", {}},
        {"02", "科研经费", "004", "004001", 1, 0x00FAC87D, "学校配套的科研支出", {}},
        {"03", "行政经费", "001", "001001", 1, 0x0096FCCB, nullptr, {}},
        {"04", "后勤经费", "007", "007001", 1, 0x00B0CFFD, "水电与维修", {}},
        {"05", "学生活动经费", "003", "003001", 1, 0x00FCC0C1, nullptr, {}},
        {"06", "专项配套经费", "002", "002001", 0, 0x0082C7F0, "已并入科研经费", QDate(2022, 12, 31)},
    };
    for (const Category &c : categories)
        db.exec(QStringLiteral("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 经费审批部门, 经费审批岗位, "
                               "用于报销, 年度结转, 开始日期, 终止日期, 说明, 底色) "
                               "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
                {QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.department),
                 QString::fromUtf8(c.post), c.forReimbursement, started,
                 db::orNull(c.ended),
                 db::orNull(QString::fromUtf8(c.note)), c.colour});
    out << "经费类别：" << std::size(categories) << " 个，其中 1 个已终止\n";
}

}  // namespace admin::demo
