#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class Bus;
class Dialogs;
class QWidget;

// The five writable SBS registers are rows 1 to 5 of the first SBS grid.
bool IsSbsWritableRow(int row);
// Command byte of a writable row (the row number less one).
quint8 SbsWriteCommand(int row);

// Parses an editor text by the row's format. On refusal gives false and the
// row's message; on success the two data bytes.
bool ParseSbsWrite(int row, const QString &text, quint8 &high, quint8 &low, QString &message);

// Cell text of a word read back from the row's register.
QString FormatSbsReadBack(int row, quint16 word);

// Enter in the editor of a writable row: parse (the message box on refusal),
// write the word, read it back. Gives the cell's new text, or nothing when the
// cell keeps its value (refused text, failed read-back). A refused write or
// read-back is named in a message with its status text, and panel 1 ends on
// the refused write's status.
std::optional<QString> WriteSbsRegister(Bus &bus, Dialogs &dialogs, QWidget *parent, int row,
                                        const QString &text);
