/*
 * Helpers that build plan text and files for the plan tests. PlanText joins lines into the CR LF
 * text that the tests write, and the two file helpers move that text to and from disk as Latin-1.
 * SamplePlanLines assembles a whole plan, section by section: the device, the three pages of flash
 * constants, the fixed values, the test configuration and the test limits.
 */
#include "plan_rig.h"

#include "flash_table.h"
#include "test_plan.h"

#include <QFile>

// Every line ends in CR LF, the last one too, so {"a", "b"} gives "a\r\nb\r\n". An empty list
// gives just "\r\n".
QString PlanText(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")) + "\r\n"; }

void WriteFileText(const QString &path, const QString &text)
{
    // If the file cannot be opened, nothing is written and nothing is reported. Characters outside
    // Latin-1 do not survive toLatin1.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toLatin1());
}

QString ReadFileText(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty string, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QStringList SamplePlanLines()
{
    QStringList l{"[Device]", "Name=vk4410", "[Gas Gauge Flash Constants]"};
    // values[p][r - 1] is the value for row r of page p, so each inner list must stay in the row
    // order of FlashConstantAt, whose rows count from 1.
    const char *values[3][28] = {
        {"01.10", "10",        "300",    "10800", "0031", "2004-11-30", "1",
         "0",     "Semi Inc.", "vk4410", "LION",  "03",   "08",         "00",
         "870",   "0.2",       "9",      "10.00", "200",  "2200",       "2200",
         "1760",  "12600",     "8700",   "1500",  "100",  "100",        "12.0"},
        {"100.00", "90",    "250",  "4200", "49.9", "300",  "98.05", "50.0", "5.0",  "5000",
         "200",    "500",   "4300", "4100", "2800", "3000", "9000",  "8000", "75.0", "11500",
         "11000",  "10500", "9000", "10",   "20",   "30",   "40",    "5"},
        {"6",         "5.0", "01",  "02", "03",  "04", "05",   "06", "1230", "0.0200",
         "2.1000000", "-12", "3",   "-2", "1.5", "4",  "40",   "30", "20",   "60",
         "5",         "10",  "4.0", "20", "20",  "5",  "4660", "15"}};
    for (int p = 0; p < 3; ++p)
        for (int r = 1; r <= 28; ++r)
            l << QString::fromLatin1(FlashConstantAt(p, r)->name) + u'=' +
                     QString::fromUtf8(values[p][r - 1]);
    l << "[Fixed Values]";
    // One line per fixed value, with the address as the key and its default as the value, pairing
    // the two arrays index by index.
    for (int i = 0; i < kFixedValueCount; ++i)
        l << QStringLiteral("%1=%2").arg(FixedValueAddresses()[i]).arg(FixedValueDefaults()[i]);
    l << "[Test Config]"
      << "Test Mode=1"
      << "Test Voltage=14.4"
      << "Module 1 Enable=True"
      << "Module 2 Enable=True"
      << "Module 3 Enable=False"
      << "Module 4 Enable=True"
      << "LED Test Enable=True"
      << "Serial Number Skip On Error=False"
      << "Vcc Test Enable=True"
      << "Icc Test Enable=False"
      << "Starting Serial Number=1000"
      << "[Test Limits]"
      << "Minimum Battery Voltage=9"
      << "Maximum Battery Voltage=12.6"
      << "Maximum Charge Current=1.5"
      << "Maximum Discharge Current=2"
      << "Minimum Vcc Pass Voltage=3.2"
      << "Maximum Vcc Pass Voltage=3.4"
      << "Minimum Icc Pass Current=10"
      << "Maximum Icc Pass Current=250";
    return l;
}
