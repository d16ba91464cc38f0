#pragma once

#include <QColor>
#include <QString>

// What the tester link shows on the Test page: lamps, module serial numbers,
// the results list and the statistics. The page implements it; tests record.
class TesterView {
public:
    enum Statistic {
        LastGoodSerialNumber,
        ModulesTested,
        ModulesPassed,
        ModulesFailed,
        ModulesPassedPerHour
    };

    virtual ~TesterView() = default;
    virtual void ShowTesterLamp(const QColor &fill, const QString &caption) = 0;
    // index 0..3 for module positions 1..4
    virtual void ShowModuleLamp(int index, const QColor &fill, const QString &caption) = 0;
    virtual void ShowModuleSerial(int index, const QString &serial) = 0;
    // Appends a line; when the list then holds more than maxLines, the oldest
    // goes. The new line is selected and in view.
    virtual void AddResultLine(const QString &line, int maxLines) = 0;
    virtual void ClearResults() = 0;
    virtual void ShowStatistic(Statistic which, const QString &text) = 0;
};
