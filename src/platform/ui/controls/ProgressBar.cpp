/*
 * Starts a progress bar empty at 0..100, without percentage text.
 */
#include "platform/ui/controls/ProgressBar.h"

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent) {
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(false);
}
