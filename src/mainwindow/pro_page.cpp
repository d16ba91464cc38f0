#include "pro_page.h"

#include "helpers.h"
#include "raw_smbus.h"
#include "twips.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kBoxHeight = 375;

QLabel *addLabel(QWidget *group, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, group);
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    label->adjustSize();
    return label;
}

QLineEdit *addBox(QWidget *group, const QString &name, int left, int width, int maxLength)
{
    auto *box = new QLineEdit(group);
    box->setObjectName(name);
    box->setGeometry(TwipsRect(left, 600, width, kBoxHeight));
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

QLineEdit *addResultBox(QWidget *group, const QString &name, int left, int width)
{
    QLineEdit *box = addBox(group, name, left, width, 0);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::white);
    box->setPalette(pal);
    return box;
}

QPushButton *addButton(QWidget *group, const QString &name, const QString &caption, int left)
{
    auto *button = new QPushButton(caption, group);
    button->setObjectName(name);
    button->setGeometry(TwipsRect(left, 600, 1215, kBoxHeight));
    return button;
}

} // namespace

ProPage::ProPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picPro"));
    setAutoFillBackground(true);

    fraReadSMBusWord =
        addGroup(QStringLiteral("fraReadSMBusWord"), QStringLiteral("Read SMBus Word"), 360);
    addLabel(fraReadSMBusWord, QStringLiteral("hex address byte"), 600, 360);
    txtReadSMBusWordAdr =
        addBox(fraReadSMBusWord, QStringLiteral("txtReadSMBusWordAdr"), 600, 375, 2);
    cmdReadSMBusWord = addButton(fraReadSMBusWord, QStringLiteral("cmdReadSMBusWord"),
                                 QStringLiteral("Read"), 3240);
    addLabel(fraReadSMBusWord, QStringLiteral("hex"), 5880, 360);
    txtReadSMBusWordHex =
        addResultBox(fraReadSMBusWord, QStringLiteral("txtReadSMBusWordHex"), 5880, 615);
    addLabel(fraReadSMBusWord, QStringLiteral("decimal"), 7440, 360);
    txtReadSMBusWordDec =
        addResultBox(fraReadSMBusWord, QStringLiteral("txtReadSMBusWordDec"), 7440, 615);

    fraReadSMBusBlock =
        addGroup(QStringLiteral("fraReadSMBusBlock"), QStringLiteral("Read SMBus Block"), 2760);
    addLabel(fraReadSMBusBlock, QStringLiteral("hex address byte"), 600, 360);
    txtReadSMBusBlockAdr =
        addBox(fraReadSMBusBlock, QStringLiteral("txtReadSMBusBlockAdr"), 600, 375, 2);
    cmdReadSMBusBlock = addButton(fraReadSMBusBlock, QStringLiteral("cmdReadSMBusBlock"),
                                  QStringLiteral("Read"), 3240);
    addLabel(fraReadSMBusBlock, QStringLiteral("response"), 5880, 360);
    txtReadSMBusBlock =
        addResultBox(fraReadSMBusBlock, QStringLiteral("txtReadSMBusBlock"), 5880, 3375);

    fraWriteSMBusWord =
        addGroup(QStringLiteral("fraWriteSMBusWord"), QStringLiteral("Write SMBus Word"), 5160);
    addLabel(fraWriteSMBusWord, QStringLiteral("hex address byte"), 600, 360);
    txtWriteSMBusWordAdr =
        addBox(fraWriteSMBusWord, QStringLiteral("txtWriteSMBusWordAdr"), 600, 375, 2);
    addLabel(fraWriteSMBusWord, QStringLiteral("hex data word"), 3240, 360);
    txtWriteSMBusWordDat =
        addBox(fraWriteSMBusWord, QStringLiteral("txtWriteSMBusWordDat"), 3240, 615, 4);
    cmdWriteSMBusWord = addButton(fraWriteSMBusWord, QStringLiteral("cmdWriteSMBusWord"),
                                  QStringLiteral("Write"), 5880);

    for (QLineEdit *box :
         {txtReadSMBusWordAdr, txtReadSMBusBlockAdr, txtWriteSMBusWordAdr, txtWriteSMBusWordDat})
        box->installEventFilter(this);
    connect(cmdReadSMBusWord, &QPushButton::clicked, this, &ProPage::cmdReadSMBusWord_Click);
    connect(cmdReadSMBusBlock, &QPushButton::clicked, this, &ProPage::cmdReadSMBusBlock_Click);
    connect(cmdWriteSMBusWord, &QPushButton::clicked, this, &ProPage::cmdWriteSMBusWord_Click);
}

QGroupBox *ProPage::addGroup(const QString &name, const QString &caption, int top)
{
    auto *group = new QGroupBox(caption, this);
    group->setObjectName(name);
    group->setGeometry(TwipsRect(360, top, 9495, 1335));
    // The caption's font only: style-sheet fonts do not pass to the controls
    // inside, which keep the page's.
    group->setStyleSheet(
        QStringLiteral("QGroupBox { font-family: \"MS Sans Serif\"; font-size: 12pt; }"));
    return group;
}

void ProPage::setLink(Bus &bus, Dialogs &dialogs, PanelSink panel3)
{
    bus_ = &bus;
    dialogs_ = &dialogs;
    panel3_ = std::move(panel3);
}

// A click or a tab into an input box selects its whole text, so typing
// replaces it.
bool ProPage::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)) {
        // After the line edit has placed its cursor for the click.
        QTimer::singleShot(0, box, [box] { SelectAllText(box); });
    }
    return QWidget::eventFilter(watched, event);
}

void ProPage::cmdReadSMBusWord_Click()
{
    if (!bus_)
        return;
    QString hex;
    QString dec;
    if (!ProReadWord(*bus_, *dialogs_, this, txtReadSMBusWordAdr->text(), hex, dec))
        return;
    txtReadSMBusWordHex->setText(hex);
    txtReadSMBusWordDec->setText(dec);
}

void ProPage::cmdReadSMBusBlock_Click()
{
    if (!bus_)
        return;
    ProReadBlock(*bus_, *dialogs_, this, txtReadSMBusBlockAdr->text(),
                 [this](const QString &text) { txtReadSMBusBlock->setText(text); });
}

void ProPage::cmdWriteSMBusWord_Click()
{
    if (!bus_)
        return;
    ProWriteWord(*bus_, *dialogs_, this, txtWriteSMBusWordAdr->text(), txtWriteSMBusWordDat->text(),
                 panel3_);
}
