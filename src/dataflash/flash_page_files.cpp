// File > Open and Save Gas Gauge Flash Constants on the Data Flash page.
#include "app_state.h"
#include "dialogs.h"
#include "flash_editors.h"
#include "flash_file.h"
#include "flash_host.h"
#include "flash_page.h"
#include "long_operation.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {
// Names are case-sensitive here: both spellings of the extension are offered.
const QString kFilter = QStringLiteral("Gas Gauge Flash Constant Files (*.gg *.GG);;All Files (*)");
const QString kSuffix = QStringLiteral("gg");
const QString kInitialName = QStringLiteral("*.gg");
const QString kFileErrorTitle = QStringLiteral("vk4410 File Error");

// The hourglass while a file is read or written.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void FlashPage::mnuFileOpenDataFlash_Click()
{
    const OperationGuard guard(state_, Operation::OpenFlashFile);
    if (!guard)
        return;
    const QString name = dialogs_.openFile(
        this, QStringLiteral("Open Gas Gauge Flash Constant File"), kFilter, kSuffix, kInitialName);
    if (name.isEmpty())
        return; // cancelled
    const QFileInfo info(name.trimmed());
    // Only a regular file (or a link to one): reading a FIFO or a device
    // would block the window or never end.
    if (name.trimmed().isEmpty() || !info.isFile()) {
        dialogs_.tell(this, QStringLiteral("File Does Not Exist"));
        return;
    }
    QFile probe(info.absoluteFilePath());
    if (!probe.open(QIODevice::ReadOnly)) {
        dialogs_.message(this,
                         QStringLiteral("Error Opening Gas Gauge Flash Constants File: ") +
                             probe.errorString(),
                         kFileErrorTitle, Dialogs::OkOnly, Dialogs::Exclamation);
        return;
    }
    probe.close();

    // An editor left open would write its text into whatever row the load
    // leaves current.
    CloseFlashEditing();
    bool loaded = false;
    {
        Hourglass hourglass;
        QVector<FlashFileRow> fileRows = FlashFileRowsOf(gridAccess());
        loaded = ReadFlashConstantFile(info.absoluteFilePath(), state_.DeviceName, fileRows);
        if (loaded)
            PutFlashFileRows(fileRows, [this](int page, int row, const QString &text,
                                              const FlashRowBytes &bytes) {
                rows_->LoadRowValue(page, row, text, bytes);
            });
    }
    if (loaded) {
        cmdWriteAllFlash[0]->setEnabled(true);
        cmdWriteAllFlash[1]->setEnabled(true);
        state_.FlashDataLoaded = true;
        host_.SetSaveFlashEnabled(true);
    } else {
        dialogs_.tell(this, QStringLiteral("Invalid File"));
    }
    host_.ReadStaticData();
}

void FlashPage::mnuFileSaveDataFlash_Click()
{
    const OperationGuard guard(state_, Operation::SaveFlashFile);
    if (!guard)
        return;
    QString name;
    for (;;) {
        name = dialogs_.saveFile(this, QStringLiteral("Store Gas Gauge Flash Constant File"),
                                 kFilter, kSuffix, kInitialName);
        if (name.trimmed().isEmpty())
            return; // cancelled
        if (QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + kSuffix;
        if (!QFileInfo::exists(name))
            break;
        const Dialogs::Answer answer = dialogs_.message(
            this, QStringLiteral("File Exists, Overwrite?"), QStringLiteral("Overwrite File"),
            Dialogs::YesNoCancel, Dialogs::Exclamation);
        if (answer == Dialogs::Yes)
            break;
        if (answer != Dialogs::No)
            return;
    }

    QString error;
    bool saved = false;
    {
        Hourglass hourglass;
        saved = WriteFlashConstantFile(name, rows_->FileRows(), error);
    }
    if (!saved)
        dialogs_.message(this,
                         QStringLiteral("Error Saving Gas Gauge Flash Constant File: ") + error,
                         kFileErrorTitle, Dialogs::OkOnly, Dialogs::Exclamation);
}
