#pragma once

// A pack read by the program, and a test plan made from it as a user makes
// one: its constants and their bytes from the pack's saved file, its fixed
// values the pack's bytes.
#include "operation_rig.h"

#include "flash_page.h"
#include "helpers.h"
#include "ini_file.h"
#include "test_plan.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QTest>

// Data flash bytes set before the read: each run from its address on.
using PackBytes = QList<QPair<int, QByteArray>>;

// The pack's whole data flash (`pack`), read by Read All with `bytes` set
// first, and its constants file saved to `packFile`.
inline void readPack(const PackBytes &bytes, const QString &packFile, QByteArray &pack)
{
    EvaluationRig e;
    for (const auto &run : bytes)
        for (int i = 0; i < run.second.size(); ++i)
            e.gauge.setFlashByte(run.first + i, quint8(run.second[i]));
    e.form->txtPage_Click(1);
    e.form->picFlash->ReadAllFlash();
    QCOMPARE(e.dialogs.messageTexts(), QStringList());
    pack = e.gauge.flash();
    e.dialogs.files << packFile;
    e.form->mnuFileSaveDataFlash->trigger();
    QCOMPARE(e.dialogs.messageTexts(), QStringList());
    QVERIFY(QFile::exists(packFile));
}

// A plan (Latin-1, as the program writes one) with the pack's constants, their
// bytes and its fixed values, over a copy of the sample plan.
inline void writePlanOfPack(const QString &plan, const QString &packFile, const QByteArray &pack)
{
    QFile::remove(plan);
    QVERIFY(QFile::copy(TesterRig::SamplePlanPath(), plan));
    QFile::setPermissions(plan, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QList<ProfileEntry> entries;
    for (const QString section : {"Gas Gauge Flash Constants", "Gas Gauge Flash Bytes"})
        for (const QString &key : GetProfileKeys(section, packFile))
            entries.append({section, key, GetProfileString(section, key, "", packFile, 0)});
    for (int address : FixedValueAddresses())
        entries.append({"Fixed Values", QString::number(address), Hex2(quint8(pack[address]))});
    QVERIFY(WriteProfileStrings(entries, plan));
}
