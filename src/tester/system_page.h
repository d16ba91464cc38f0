#pragma once

#include <QWidget>
#include <array>

struct AppState;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The System page of production-test mode: the test configuration's controls.
// Every change of a control is copied into the configuration at once; after a
// plan load or a "Pack Configuration" pass the configuration is copied back.
class SystemPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimitRows = 9;
    // The read-only test-voltage row, shown on top.
    static constexpr int kTestVoltageRow = 8;

    SystemPage(AppState &state, QWidget *parent = nullptr);

    // The nine limit captions and units.
    void SetLimitLabels();
    // Copies the configuration into the controls (true) or the controls into
    // the configuration (false); then asks for the results header of the
    // test mode.
    void SyncTestConfig(bool bToForm);

    // The test mode as a whole number: its leading number (0 without one),
    // rounded to the nearest integer, halves to even.
    static int TestModeNumber(const QString &testMode);

    std::array<QGroupBox *, 4> fraSystem{};
    std::array<QRadioButton *, 4> optTestMode{};
    std::array<QLabel *, kLimitRows> lblLimitName{};
    std::array<QLineEdit *, kLimitRows> txtLimit{};
    std::array<QLabel *, kLimitRows> lblLimitUnit{};
    std::array<QCheckBox *, 4> chkModuleEnab{};
    QCheckBox *chkLEDenab = nullptr;
    QCheckBox *chkSSE = nullptr;
    QCheckBox *chkVccEnab = nullptr;
    QCheckBox *chkIccEnab = nullptr;
    QLabel *lblStartingSN = nullptr;
    QLineEdit *txtStartingSN = nullptr;

    // The change handlers; each does nothing while the configuration is being
    // copied into the controls.
    void chkIccEnab_Click();
    void chkLEDenab_Click();
    void chkModuleEnab_Click(int index);
    void chkSSE_Click();
    void chkVccEnab_Click();
    void optTestMode_Click(int index);
    void txtLimit_Change(int index);
    void txtStartingSN_Change();

signals:
    // The results header for this test mode (the Test page shows it).
    void resultsHeaderRequested(int testMode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void controlChanged();

    AppState &state_;
};
