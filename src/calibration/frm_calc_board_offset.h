#pragma once

#include "offset_sampling.h"

#include <QDialog>
#include <array>

struct CalTable;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// "Calculate PC Board Offset": measures the CC offset externally and
// internally (64 samples each), once (Quick) or eight times (Complete), and
// stores the difference of the averages as the Board Offset constant. Built
// fresh for every showing.
class frmCalcBoardOffset : public QDialog {
    Q_OBJECT
public:
    frmCalcBoardOffset(CalLink link, const CalTable &table, QWidget *parent = nullptr);

    void cmdCalcBoardOffset_Click();
    void cmdClose_Click();
    void cmdNotes_Click();
    void cmdCancel_Click();
    void cmdDoBdOffset_Click(int Index);

    // The conditions that "Notes" explains.
    static QString NotesText();

    bool CancelPressed = false;

    QGroupBox *fraAccuracy = nullptr;
    std::array<QRadioButton *, 2> OptSpeed{};
    QPushButton *cmdCalcBoardOffset = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdNotes = nullptr;
    QPushButton *cmdCancel = nullptr;
    std::array<QPushButton *, 2> cmdDoBdOffset{};
    QProgressBar *pbExtOffset = nullptr;
    QProgressBar *pbIntOffset = nullptr;
    std::array<QLabel *, 6> lblOffset{};

public slots:
    // Escape and the title-bar close end here; ignored while a measurement
    // runs.
    void reject() override;

private:
    void setBold(QLabel *label, bool bold);
    ProgressFn progressOf(QProgressBar *bar);

    CalLink link_;
    const CalTable &table_;
    qint32 sum_ = 0;
    qint32 adOffset_ = 0;
    bool running_ = false;
};
