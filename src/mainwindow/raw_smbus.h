#pragma once

#include "device_commands.h"

#include <QString>
#include <functional>

class Bus;
class Dialogs;
class QWidget;

// The three commands of the Pro page, apart from its boxes. The address and
// data texts are checked before anything is sent; a refusal shows one message
// and gives false.

// Reads a word. A failed read leaves both result texts empty rather than
// showing bytes the gauge never sent.
bool ProReadWord(Bus &bus, Dialogs &dialogs, QWidget *parent, const QString &address, QString &hex,
                 QString &dec);

// Reads a block: `show` gets "" before the read and the response after it
// (empty when the read failed).
bool ProReadBlock(Bus &bus, Dialogs &dialogs, QWidget *parent, const QString &address,
                  const std::function<void(const QString &)> &show);

// Writes a word, then reads the seal state (a ManufacturerAccess word can seal
// or unseal the gauge). A refused write's status is what panel 1 keeps.
bool ProWriteWord(Bus &bus, Dialogs &dialogs, QWidget *parent, const QString &address,
                  const QString &data, const PanelSink &panel3);
