/*
 * Shows an editable combo of preset rates in seconds with OK and Cancel buttons. Form_Load fills
 * the presets and then shows the current LogInterval as the edit text. On OK the typed text goes
 * to DataLog::applyLogRate, which alone decides whether it is valid. A refused rate keeps the
 * dialog open with a message; otherwise the dialog closes accepted on OK or rejected on Cancel.
 */
#include "log_options_dialog.h"

#include "app_state.h"
#include "data_log.h"
#include "dialogs.h"
#include "helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LogOptionsDialog::LogOptionsDialog(AppState &state, DataLog &log, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), state_(state), log_(log), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("frmLogOptions"));
    setWindowTitle(QStringLiteral("Option Settings"));

    auto *label = new QLabel(QStringLiteral("Specify or select file logging rate in seconds."));
    label->setWordWrap(true);
    cboLog = new QComboBox;
    cboLog->setObjectName(QStringLiteral("cboLog"));
    cboLog->setEditable(true);
    // Typed text is not added to the list, but currentText() still returns it, which is what OK
    // passes on.
    cboLog->setInsertPolicy(QComboBox::NoInsert);

    // Index 1 is OK and index 0 is Cancel, matching the Index that cmdOk_Click receives.
    cmdOk[1] = new QPushButton(QStringLiteral("OK"));
    cmdOk[0] = new QPushButton(QStringLiteral("Cancel"));
    cmdOk[1]->setObjectName(QStringLiteral("cmdOk_1"));
    cmdOk[0]->setObjectName(QStringLiteral("cmdOk_0"));
    cmdOk[1]->setDefault(true);
    for (int i = 0; i < 2; ++i)
        connect(cmdOk[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdOk_Click(i); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk[1]);
    buttons->addWidget(cmdOk[0]);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cboLog);
    layout->addLayout(buttons);

    Form_Load();
}

void LogOptionsDialog::Form_Load()
{
    cboLog->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                      QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("60")});
    adjustSize();
    MidScreen(this);
    // Set after the presets are added, so the stored rate shows even when it is none of them.
    cboLog->setEditText(state_.LogInterval);
}

void LogOptionsDialog::cmdOk_Click(int Index)
{
    if (Index == 1 && !log_.applyLogRate(cboLog->currentText())) {
        // The old rate stays; the user may type another or cancel.
        dialogs_.message(this,
                         QStringLiteral("Invalid logging rate. Enter a number of seconds from "
                                        "0.001 to 65.535."),
                         QString(), Dialogs::OkOnly, Dialogs::Exclamation);
        return;
    }
    // Reached on Cancel, or on OK after applyLogRate accepted the rate.
    done(Index == 1 ? QDialog::Accepted : QDialog::Rejected);
}
