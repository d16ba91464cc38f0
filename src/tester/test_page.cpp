/*
 * Builds the Test page's fixed layout (three frames, the lamps, the statistics, Start and Stop,
 * and the results list) and carries out the TesterView calls that update it. The constructor
 * creates every child once and keeps pointers to them in the public members. Later methods only
 * change text, fill colours or list items on those children, and they ignore module indices
 * outside 0 to 3 and statistics that have no label. The results header label and the list share
 * one fixed-pitch font, and the header is indented by the list's text margin so its columns sit
 * over the list's.
 */
#include "test_page.h"

#include "fonts.h"
#include "lamp_shape.h"
#include "tester_protocol.h"
#include "twips.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace {

// Builds object names in the form name(i); for example Indexed("lblModuleStatus", 2) gives
// "lblModuleStatus(2)".
QString Indexed(const char *name, int i) { return QStringLiteral("%1(%2)").arg(name).arg(i); }

// The fixed-pitch face of the results list and its header.
QFont ListFont() { return ColumnFont(9, {QStringLiteral("Fixedsys")}); }

// Makes a label as a child of parent with its object name, geometry and alignment; the caller
// keeps the pointer only when it needs the label later.
QLabel *Caption(QWidget *parent, const QString &name, const QString &text, const QRect &rect,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(align);
    return label;
}

// Makes a lamp as a child of parent with its object name and geometry, as Caption does for labels.
LampShape *MakeLamp(QWidget *parent, const QString &name, const QRect &rect)
{
    auto *lamp = new LampShape(parent);
    lamp->setObjectName(name);
    lamp->setGeometry(rect);
    return lamp;
}

} // namespace

TestPage::TestPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picTest"));
    setAutoFillBackground(true);

    static const char *const frameCaptions[3] = {"Vantle STATUS", "MODULE STATUS", "STATISTICS"};
    static const QRect frameRects[3] = {TwipsRect(120, 120, 1900, 2100),
                                        TwipsRect(2140, 120, 4200, 2100),
                                        TwipsRect(6460, 120, 3835, 2100)};
    // Three frames side by side; each frame's own children are placed in that frame's coordinates.
    for (int i = 0; i < 3; ++i) {
        auto *frame = new QGroupBox(QString::fromLatin1(frameCaptions[i]), this);
        frame->setObjectName(Indexed("fraTestFrames", i));
        frame->setGeometry(frameRects[i]);
        fraTestFrames[i] = frame;
    }

    QWidget *tester = fraTestFrames[0];
    shpTesterStatus =
        MakeLamp(tester, QStringLiteral("shpTesterStatus"), TwipsRect(590, 480, 720, 720));
    lblTesterStatus = Caption(tester, QStringLiteral("lblTesterStatus"), QStringLiteral("??"),
                              TwipsRect(120, 1380, 1660, 300), Qt::AlignCenter);

    QWidget *modules = fraTestFrames[1];
    // Four module columns 1000 apart, where column i starts at 180 + 1000 * i, so column 3 starts
    // at 3180. The position caption (840 wide from left), the lamp (480 wide from left + 180) and
    // both labels (960 wide from left - 60) all centre on left + 420, so each column's parts line
    // up. The position captions are kept in no member.
    for (int i = 0; i < 4; ++i) {
        const int left = 180 + 1000 * i;
        Caption(modules, Indexed("lblModulePosition", i), QString::number(i + 1),
                TwipsRect(left, 300, 840, 240), Qt::AlignCenter);
        shpModuleStatus[i] =
            MakeLamp(modules, Indexed("shpModuleStatus", i), TwipsRect(left + 180, 600, 480, 480));
        lblModuleStatus[i] = Caption(modules, Indexed("lblModuleStatus", i), QStringLiteral("??"),
                                     TwipsRect(left - 60, 1160, 960, 280), Qt::AlignCenter);
        lblModuleSerNum[i] = Caption(modules, Indexed("lblModuleSerNum", i), QStringLiteral("-"),
                                     TwipsRect(left - 60, 1500, 960, 280), Qt::AlignCenter);
    }

    QWidget *stats = fraTestFrames[2];
    static const char *const statCaptions[5] = {"Last Good Serial Number", "Modules Tested",
                                                "Modules Passed", "Modules Failed",
                                                "Modules Passed / Hour"};
    static const char *const valueNames[5] = {
        "lblStatsLastGoodSerialNumber", "lblStatsModulesTested", "lblStatsModulesPassed",
        "lblStatsModulesFailed", "lblStatsModulesPassedPerHour"};
    std::array<QLabel *, 5> values{};
    // Five rows 340 apart, with the caption on the left and the value right-aligned; the last
    // row's top is 330 + 340 * 4 = 1690 and it ends at 1990, inside the frame's 2100 height.
    for (int i = 0; i < 5; ++i) {
        const int top = 330 + 340 * i;
        lblStatistics[i] =
            Caption(stats, Indexed("lblStatistics", i), QString::fromLatin1(statCaptions[i]),
                    TwipsRect(120, top, 2400, 300));
        // Value labels start empty and are reached later through the five named members assigned
        // below.
        values[i] = Caption(stats, QString::fromLatin1(valueNames[i]), QString(),
                            TwipsRect(2580, top, 1120, 300), Qt::AlignRight | Qt::AlignVCenter);
    }
    lblStatsLastGoodSerialNumber = values[0];
    lblStatsModulesTested = values[1];
    lblStatsModulesPassed = values[2];
    lblStatsModulesFailed = values[3];
    lblStatsModulesPassedPerHour = values[4];

    cmdStart = new QPushButton(QStringLiteral("Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setGeometry(TwipsRect(120, 2340, 1500, 420));
    // Start begins disabled; nothing on this page enables it.
    cmdStart->setEnabled(false);
    // Both buttons only re-emit their clicks as this page's signals.
    connect(cmdStart, &QPushButton::clicked, this, &TestPage::startClicked);
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setGeometry(TwipsRect(1740, 2340, 1500, 420));
    connect(cmdStop, &QPushButton::clicked, this, &TestPage::stopClicked);

    const QFont font = ListFont();
    lstStatusLog = new QListWidget(this);
    lstStatusLog->setObjectName(QStringLiteral("lstStatusLog"));
    lstStatusLog->setFont(font);
    lstStatusLog->setGeometry(TwipsRect(120, 3240, 10175, 5140));
    lstStatusLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lstStatusLog->setUniformItemSizes(true);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(font);
    lblStatus->setGeometry(TwipsRect(120, 2900, 10175, 300));
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblStatus->setTextFormat(Qt::PlainText);
    // The header's columns start where the list's text does.
    const int textMargin =
        lstStatusLog->frameWidth() + style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    lblStatus->setIndent(textMargin);
}

void TestPage::SetResultsHeader(int testMode)
{
    // Modes 1 and 2 show the header from ResultsHeader(), and modes 3 and 4 show a notice; any
    // other value leaves the previous text unchanged.
    if (testMode == 1 || testMode == 2)
        lblStatus->setText(ResultsHeader());
    else if (testMode == 3 || testMode == 4)
        lblStatus->setText(QStringLiteral("Pack Test Currently Not Available"));
}

void TestPage::ShowTesterLamp(const QColor &fill, const QString &caption)
{
    shpTesterStatus->setFillColor(fill);
    lblTesterStatus->setText(caption);
}

void TestPage::ShowModuleLamp(int index, const QColor &fill, const QString &caption)
{
    // An index outside 0 to 3 changes nothing.
    if (index < 0 || index >= 4)
        return;
    shpModuleStatus[index]->setFillColor(fill);
    lblModuleStatus[index]->setText(caption);
}

void TestPage::ShowModuleSerial(int index, const QString &serial)
{
    // Out-of-range indices are ignored, as in ShowModuleLamp.
    if (index >= 0 && index < 4)
        lblModuleSerNum[index]->setText(serial);
}

void TestPage::AddResultLine(const QString &line, int maxLines)
{
    // Appends the line, then drops at most one oldest item when the count passes maxLines. With
    // maxLines 3 and three items, the fourth add removes the first and three remain. With maxLines
    // 0 the new line is removed at once, and a list already above the limit shrinks by only one
    // item per call.
    lstStatusLog->addItem(line);
    if (lstStatusLog->count() > maxLines)
        delete lstStatusLog->takeItem(0);
    // The newest line is selected and scrolled into view; the check skips this when the list ended
    // up empty.
    if (lstStatusLog->count() > 0) {
        QListWidgetItem *last = lstStatusLog->item(lstStatusLog->count() - 1);
        lstStatusLog->setCurrentItem(last);
        lstStatusLog->scrollToItem(last);
    }
}

void TestPage::ClearResults() { lstStatusLog->clear(); }

QLabel *TestPage::statisticLabel(Statistic which) const
{
    switch (which) {
    case LastGoodSerialNumber:
        return lblStatsLastGoodSerialNumber;
    case ModulesTested:
        return lblStatsModulesTested;
    case ModulesPassed:
        return lblStatsModulesPassed;
    case ModulesFailed:
        return lblStatsModulesFailed;
    case ModulesPassedPerHour:
        return lblStatsModulesPassedPerHour;
    }
    // Reached only for a value outside the enumerators; ShowStatistic then changes nothing.
    return nullptr;
}

void TestPage::ShowStatistic(Statistic which, const QString &text)
{
    if (QLabel *label = statisticLabel(which))
        label->setText(text);
}
