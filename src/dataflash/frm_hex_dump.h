#pragma once

#include <QString>
#include <QWidget>
#include <functional>

struct AppState;
class Bus;
class FlexGrid;
class QLabel;
class QPushButton;

// "Data Flash Hex Dump": the 256 data-flash bytes as a 16 x 16 table, read
// from the gauge (or, in production-test mode, taken from FlashImage), and
// their text for the clipboard. Modeless; every return to the window dumps
// again.
class frmHexDump : public QWidget {
    Q_OBJECT
public:
    // What a dump needs of the main window: the scan timer.
    struct Host {
        std::function<bool()> scanTimerActive;
        std::function<void(bool)> setScanTimer;
    };

    frmHexDump(AppState &state, Bus &bus, Host host, QWidget *parent = nullptr);

    FlexGrid *gHexDump = nullptr;
    QPushButton *cmdCopy = nullptr;
    QPushButton *cmdClose = nullptr;
    // How many bytes the last dump could not read.
    QLabel *lblUnread = nullptr;

    // First shaded column of grid rows 15 and 16.
    qint16 GrayFromCol15 = 16;
    qint16 GrayFromCol16 = 16;
    // The last dump as the clipboard gets it.
    QString DumpText;

    // Stores the shading columns, shows the window and runs a dump before
    // it returns; nothing while another long operation runs.
    void DoHexDump(qint16 iRow15BlankOut, qint16 iRow16BlankOut);
    void Form_Load();
    // One full dump when the user returns to the window. Starts nothing while
    // a long operation (this window's own dump included) runs.
    void Form_Activate();
    void cmdCopy_Click();
    void cmdClose_Click();

    bool running() const { return running_; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowNotice();
    // One full dump; the caller holds the long-operation slot.
    void Dump();

    AppState &state_;
    Bus &bus_;
    Host host_;
    bool running_ = false;
    // The window was left since its last dump, so its next activation is
    // the user returning to it.
    bool left_ = false;
};
