#pragma once

#include "comm_status.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the interface board's reply to one request means: `reply` is every
// byte that arrived after the request, in order.
//
// Word write (`least` 5) and four-byte write (`least` 4): 0 only for a reply
// of that many bytes (a word write's exactly 5) that starts with the sync byte
// and carries no error flag.
CommStatus EvaluateSerialWrite(const QByteArray &reply, int least);
// Word read: the word's bytes go to `high` and `low` only with status 0.
CommStatus EvaluateSerialWordRead(const QByteArray &reply, quint8 &high, quint8 &low);
// Block read: `text` receives the data bytes as hex digits, also after a lost
// sync byte. A reply flagged as an error (0x80) or with fewer data bytes than
// its count is a failed read (Status::BadBlock), as is one shorter than its
// 4-byte head (Status::ShortReply); one with more data bytes than its count
// (more than one reply) is Status::LostSync. `text` is then empty.
CommStatus EvaluateSerialBlockRead(const QByteArray &reply, QString &text);
