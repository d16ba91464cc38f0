#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The 256 data-flash bytes as the hex-dump window shows and copies them.

constexpr int kHexDumpBytes = 256;
// What a byte that could not be read shows, in its cell and in the text.
constexpr const char *kUnreadByteText = "--";

// One dump: the text of every address 0..255, and how many bytes could not
// be read.
struct HexDumpCells {
    QStringList cells;
    int unread = 0;
};

// The dump of production-test mode: FlashImage entries 0..255 exactly as
// stored (empty ones too); nothing is read.
HexDumpCells HexDumpFromImage(const QVector<QString> &flashImage);

// The clipboard text: 16 lines of 16 values in address order, TAB between
// values, CR LF after every line, the last one included.
QString HexDumpText(const QStringList &cells);

// The line under the grid: empty when every byte was read.
QString UnreadBytesText(int unread);

// Whether grid cell (row, col) (1..16 each) is shaded: row 15 from column
// grayFromCol15 on, row 16 from column grayFromCol16 on.
bool HexDumpShaded(int row, int col, int grayFromCol15, int grayFromCol16);
