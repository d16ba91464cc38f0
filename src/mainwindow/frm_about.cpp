/*
 * Builds the About window at a fixed size measured in twips, with two pictures, centred text
 * labels and an OK picture. Form_Load then fills the texts from the static version fields and from
 * the executable's modification time, and picks the title from TesterMode. Finally it stretches
 * the centred labels across the window, less a margin on each side. Clicking the OK picture beeps
 * and hides the window, so the same instance can be shown again.
 */
#include "frm_about.h"

#include "app_state.h"
#include "artwork.h"
#include "event_label.h"
#include "helpers.h"
#include "twips.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>

const QString frmAbout::ProductName = QStringLiteral("PV7Q00-51");
const QString frmAbout::FileDescription = QStringLiteral("vk4410 Evaluation Software");
const QString frmAbout::Comments = QString();
const QString frmAbout::LegalCopyright =
    QStringLiteral("Copyright (C) 2010-2024 the vk4410EV authors");
const QString frmAbout::ExecutableName = QStringLiteral("vk4410EV");

namespace {
// With a positive point size the label gets that font and a height of 420 twips. With 0 it keeps
// the parent's font and is 330 twips tall. The 4500-twip width is provisional, because Form_Load
// resets it to fit the window.
QLabel *centredLabel(QWidget *parent, int topTwips, int pointSize)
{
    auto *l = new QLabel(parent);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (pointSize > 0) {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSize(pointSize);
        l->setFont(f);
    }
    l->setGeometry(TwipsRect(0, topTwips, 4500, pointSize > 0 ? 420 : 330));
    return l;
}
} // namespace

frmAbout::frmAbout(AppState &state, const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window), state_(state), programFolder_(programFolder)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // Fixed, so the absolute twip positions below stay inside the window.
    setFixedSize(TwipsToPixels(4530), TwipsToPixels(4500));

    Image1 = new EventLabel(this);
    Image1->setGeometry(TwipsRect(120, 0, 480, 480));
    Image1->setPixmap(Artwork::ProgramIcon(Image1->size()));
    Image2 = new QLabel(this);
    Image2->setGeometry(TwipsRect(1680, 0, 2715, 480));
    Image2->setPixmap(Artwork::Banner(Image2->size(), QStringLiteral("vk4410")));

    Description = centredLabel(this, 720, 12);
    RevisionLabel = centredLabel(this, 1200, 12);
    badpathlabel = new QLabel(this);
    badpathlabel->setGeometry(TwipsRect(0, 1680, 2370, 1500));
    badpathlabel->setWordWrap(true);
    badpathlabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    AboutOK = new EventLabel(this);
    AboutOK->setGeometry(TwipsRect(2400, 1560, 1280, 1500));
    AboutOK->setPixmap(Artwork::OkPicture(AboutOK->size()));
    AboutOK->setCursor(Qt::PointingHandCursor);
    connect(AboutOK, &EventLabel::clicked, this, &frmAbout::AboutOK_Click);

    UpdateDate = centredLabel(this, 3240, 0);
    Copyright = centredLabel(this, 3600, 0);
    comments = centredLabel(this, 4080, 0);

    Form_Load();
}

void frmAbout::Form_Load()
{
    MidScreen(this);
    badpathlabel->setText(QString());
    Description->setText(FileDescription);
    RevisionLabel->setText(QStringLiteral("Version %1.%2.%3")
                               .arg(VersionMajor)
                               .arg(VersionMinor)
                               .arg(VersionRevision));

    // The date of the executable; a missing file leaves the zero date.
    QDateTime date(QDate(1899, 12, 30), QTime(0, 0));
    // A slash is added only when missing. For example, "/opt/tool" and "/opt/tool/" both give
    // "/opt/tool/" followed by ExecutableName.
    QString path = programFolder_;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += ExecutableName;
    const QFileInfo exe(path);
    // A missing executable shows "File not found" in badpathlabel, and the date keeps its initial
    // value.
    if (exe.exists())
        date = exe.lastModified();
    else
        badpathlabel->setText(QStringLiteral("File not found"));
    UpdateDate->setText(QStringLiteral("Last Updated ") +
                        date.date().toString(QStringLiteral("MM/dd/yyyy")));

    comments->setText(Comments);
    Copyright->setText(LegalCopyright);

    setWindowTitle(state_.TesterMode ? QStringLiteral("Battery Test System")
                                     : QStringLiteral("About ") + ProductName);

    // The margin is 110 twips on each side, so each label's width is the window width minus twice
    // the margin. Only the left edge and width change; each label keeps its own top and height.
    const int margin = TwipsToPixels(110);
    Image1->move(margin, Image1->y());
    for (QLabel *l : {Description, RevisionLabel, UpdateDate, Copyright, comments})
        l->setGeometry(margin, l->y(), width() - 2 * margin, l->height());
}

void frmAbout::AboutOK_Click()
{
    // Hides rather than closes, so the window object and its filled texts survive for the next
    // showing.
    QApplication::beep();
    hide();
}
