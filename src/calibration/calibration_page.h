#pragma once

#include "cal_constants.h"
#include "calibration_frame.h"

#include <QWidget>
#include <array>
#include <memory>

class Bus;
class CalibrationHost;
class Dialogs;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The Calibration page: the offset, voltage and temperature, and current
// calibrations, each in its frame with its Start button, progress bar and
// tick; the read-outs that the scan tick fills; the Seal button.
class CalibrationPage : public QWidget, public CalPageControls {
    Q_OBJECT
public:
    explicit CalibrationPage(QWidget *parent = nullptr);
    ~CalibrationPage() override;

    // What the calibrations work with; before the first Start.
    void attach(Bus &bus, Dialogs &dialogs, CalibrationHost &host);

    // The data-flash places of the calibration constants (start-up).
    void InitCalFlashLocations() { table.InitCalFlashLocations(); }
    // "EVM Mfr": the Seal button cmdSeal hidden.
    void HideSealButton();
    // The completion marks imgCurrentCal, imgOffsetCal, imgVltgTempCal hidden.
    void HideCompletionMarks();

    // The read-outs.
    void setCalMeasTemperature(const QString &text);
    void setCalMeasVoltage(const QString &text);
    void setCalMeasCurrent(const QString &text);

    void cmdOffsetCal_Click();
    void cmdCurrentCal_Click();
    void cmdVltgTempCal_Click();
    // Typing into these boxes replaces their whole text.
    void txtCurrent_GotFocus();
    void txtTemperature_GotFocus();

    // The frame shared by the calibrations; null before attach().
    CalibrationFrame *frame() { return frame_.get(); }
    CalTable table;

    // CalPageControls
    void setProgressVisible(CalKind kind, bool visible) override;
    void setProgress(CalKind kind, int value) override;
    void setTickVisible(CalKind kind, bool visible) override;
    void setStartButtonsEnabled(bool enabled) override;

    // ---- controls
    std::array<QGroupBox *, 3> fraCal{}; // by CalKind
    QPushButton *cmdOffsetCal = nullptr;
    QProgressBar *prgOffsetCal = nullptr;
    QLabel *imgOffsetCal = nullptr;

    QLineEdit *txtCalMeasVoltage = nullptr;
    QLineEdit *txtVoltage = nullptr;
    QLineEdit *txtCalMeasTemperature = nullptr;
    QLineEdit *txtTemperature = nullptr;
    QCheckBox *chkTemperatureOnly = nullptr;
    QPushButton *cmdVltgTempCal = nullptr;
    QProgressBar *prgVltgTempCal = nullptr;
    QLabel *imgVltgTempCal = nullptr;

    QLineEdit *txtCalMeasCurrent = nullptr;
    QLineEdit *txtCurrent = nullptr;
    QPushButton *cmdCurrentCal = nullptr;
    QProgressBar *prgCurrentCal = nullptr;
    QLabel *imgCurrentCal = nullptr;

    QPushButton *cmdSeal = nullptr;

signals:
    // The Seal button: the main window seals the gauge.
    void sealClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QProgressBar *progressBar(CalKind kind) const;
    QLabel *tick(CalKind kind) const;

    std::unique_ptr<CalibrationFrame> frame_;
};
