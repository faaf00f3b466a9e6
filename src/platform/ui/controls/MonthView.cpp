/*
 * Passes the calendar's notices on as DateClick and SelChange; today is selected before they are
 * connected, so construction raises neither.
 */
#include "platform/ui/controls/MonthView.h"

MonthView::MonthView(QWidget *parent) : QCalendarWidget(parent) {
    setSelectedDate(QDate::currentDate());
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    connect(this, &QCalendarWidget::clicked, this, [this](QDate d) { emit DateClick(d); });
    connect(this, &QCalendarWidget::selectionChanged, this, [this] { emit SelChange(); });
}
