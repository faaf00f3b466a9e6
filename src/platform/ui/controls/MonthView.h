#pragma once
#include <QCalendarWidget>

// The month calendar. DateClick fires when the user clicks a day.
class MonthView : public QCalendarWidget {
    Q_OBJECT
public:
    explicit MonthView(QWidget *parent = nullptr);
    QDate Value() const { return selectedDate(); }
    void setValue(const QDate &d) { setSelectedDate(d); }
    int Year() const { return selectedDate().year(); }
    int Month() const { return selectedDate().month(); }
    int Day() const { return selectedDate().day(); }

signals:
    void DateClick(const QDate &dateClicked);
    void SelChange();
};
