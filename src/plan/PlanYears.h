#pragma once
#include <QString>

// Plans are numbered by their year in four digits ("JH-2025", a department
// plan's number begins with it): a year outside 1000 to 9999 is none a plan
// is made for.
namespace plan {

inline const QString kYearNotFourDigits = QStringLiteral("年度必须是四位数字！");
inline bool isFourDigitYear(int year) { return year >= 1000 && year <= 9999; }

}  // namespace plan
