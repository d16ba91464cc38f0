#pragma once

#include "tester_view.h"

#include <QString>
#include <QWidget>
#include <array>

class LampShape;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

// The Test page of production-test mode: the tester and module lamps, the
// statistics, Start and Stop, and the results list under its header.
class TestPage : public QWidget, public TesterView {
    Q_OBJECT
public:
    explicit TestPage(QWidget *parent = nullptr);

    // The header line of the results list for a test mode.
    void SetResultsHeader(int testMode);

    // TesterView
    void ShowTesterLamp(const QColor &fill, const QString &caption) override;
    void ShowModuleLamp(int index, const QColor &fill, const QString &caption) override;
    void ShowModuleSerial(int index, const QString &serial) override;
    void AddResultLine(const QString &line, int maxLines) override;
    void ClearResults() override;
    void ShowStatistic(Statistic which, const QString &text) override;

    QPushButton *cmdStart = nullptr;
    QPushButton *cmdStop = nullptr;
    QLabel *lblStatus = nullptr;
    QListWidget *lstStatusLog = nullptr;
    std::array<QGroupBox *, 3> fraTestFrames{};
    LampShape *shpTesterStatus = nullptr;
    QLabel *lblTesterStatus = nullptr;
    std::array<LampShape *, 4> shpModuleStatus{};
    std::array<QLabel *, 4> lblModuleStatus{};
    std::array<QLabel *, 4> lblModuleSerNum{};
    std::array<QLabel *, 5> lblStatistics{};
    QLabel *lblStatsLastGoodSerialNumber = nullptr;
    QLabel *lblStatsModulesTested = nullptr;
    QLabel *lblStatsModulesPassed = nullptr;
    QLabel *lblStatsModulesFailed = nullptr;
    QLabel *lblStatsModulesPassedPerHour = nullptr;

signals:
    void startClicked();
    void stopClicked();

private:
    QLabel *statisticLabel(Statistic which) const;
};
