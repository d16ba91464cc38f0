#include "flash_page_rig.h"

#include "flex_grid.h"
#include "gauge_commands.h"

FlashPageRig::FlashPageRig()
{
    qputenv("VK4410_COM1", board.slavePath().toLocal8Bit());
    serial.setCommPort(1);
    serial.OpenPort();
    serial.setEndWaitOnReply(true);
    // Replies end each wait; a wait this long is never reached, however slow
    // (sanitized, loaded) the machine: the board's side of this process may
    // answer only when it is scheduled again, which is no failed row.
    state.fWriteDelay = 10.0f;
    page.InitFlashGrids();
}

FlashPageRig::~FlashPageRig()
{
    serial.ClosePort();
    qunsetenv("VK4410_COM1");
}

QString FlashPageRig::value(int p, int row) const
{
    return page.gFlash[size_t(p)]->TextMatrix(row, 1);
}

void FlashPageRig::setValue(int p, int row, const QString &text)
{
    page.gFlash[size_t(p)]->setTextMatrix(row, 1, text);
}

QList<int> FlashPageRig::writtenAddresses() const
{
    QList<int> out;
    for (const GaugeTransaction &t : gauge.log())
        if (t.kind == GaugeTransaction::WriteWord && t.command == Gauge::FlashWriteByte &&
            t.status == 0)
            out << (t.word() & 0xFF);
    return out;
}

int FlashPageRig::flashTransactions() const
{
    int n = 0;
    for (const GaugeTransaction &t : gauge.log())
        if (t.command >= Gauge::FlashWriteByte && t.command <= Gauge::FlashReadByte)
            ++n;
    return n;
}
