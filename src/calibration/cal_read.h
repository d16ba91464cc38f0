#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

struct CalLink;
struct CalTable;

// An entry box of the page as a calibration sees it.
struct CalEntry {
    std::function<QString()> text;
    std::function<void(const QString &)> setText;
};

// Reads a calibration constant from the gauge as text. False when any byte
// failed to come; `text` is then left as it was.
bool ReadCalConstant(CalLink &link, const CalTable &table, int index, qint16 type, QString &text);
