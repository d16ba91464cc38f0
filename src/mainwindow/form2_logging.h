#pragma once

#include "auto_cycle.h"
#include "data_log.h"

#include <QObject>

class Form2;

// The data log and auto-cycling on the main window: the window's side of both
// (captions, menu items, grids and boxes of the SBS page, the scan timer).
class Form2Logging : public QObject, public DataLogHost, public AutoCycleHost {
    Q_OBJECT
public:
    explicit Form2Logging(Form2 &form);

    DataLog dataLog;
    AutoCycle autoCycle;

    // DataLogHost
    QWidget *logDialogParent() override;
    void setLogCaption(const QString &caption) override;
    void setLogMenuCaption(const QString &caption) override;
    void resumeScan() override;
    int numSbsRegs() const override;
    QString regShortName(int index) const override;
    bool logBoxTicked(int index) const override;
    QString registerValueText(int index) const override;
    QString afeStatusHex() const override;
    QString staticDataText(int row) const override;

    // AutoCycleHost
    QWidget *autoCycleDialogParent() override;
    void tickScanBox(int index) override;
    void startScanning() override;

private:
    bool lastReadFailed(int index) const;

    Form2 &form_;
};
