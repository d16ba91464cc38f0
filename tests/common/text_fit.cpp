#include "text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>

#include <cmath>

namespace {

QString Describe(const QWidget *w)
{
    QStringList path;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        path.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                               : p->objectName());
        if (p->isWindow())
            break;
    }
    return path.join(QLatin1Char('/'));
}

// The text a button shows: "&" marks the access key and is not drawn.
QString ShownButtonText(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

struct Need {
    QRect room;  // where the control draws its text, in its own coordinates
    QSize text;  // what the text takes
    QRect drawn; // where the text lands, in the control's coordinates
};

bool LabelNeed(const QLabel *label, Need &need)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return false;
    QRect cr = label->contentsRect();
    const int m = label->margin();
    cr.adjust(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const Qt::Alignment align = label->alignment();
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            cr.setLeft(cr.left() + indent);
        if (align & Qt::AlignRight)
            cr.setRight(cr.right() - indent);
        if (align & Qt::AlignTop)
            cr.setTop(cr.top() + indent);
        if (align & Qt::AlignBottom)
            cr.setBottom(cr.bottom() - indent);
    }
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap())
            doc.setTextWidth(cr.width());
        need.text = QSize(int(std::ceil(label->wordWrap() ? doc.size().width() : doc.idealWidth())),
                          int(std::ceil(doc.size().height())));
        need.drawn = QStyle::alignedRect(label->layoutDirection(), align, need.text, cr);
    } else {
        const int flags = int(align) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        need.drawn = fm.boundingRect(cr, flags, text);
        // One line never takes less than the font's height.
        need.text = QSize(need.drawn.width(), std::max(need.drawn.height(), fm.height()));
    }
    need.room = cr;
    return true;
}

QStyleOptionButton ButtonOption(const QAbstractButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (auto *push = qobject_cast<const QPushButton *>(b)) {
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
    }
    return opt;
}

bool ButtonNeed(const QAbstractButton *b, Need &need)
{
    const QString text = ShownButtonText(b->text());
    if (text.isEmpty())
        return false;
    const QStyleOptionButton opt = ButtonOption(b);
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(b))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton *>(b))
        return false;
    QRect room = b->style()->subElementRect(element, &opt, b);
    const QFontMetrics fm(b->font());
    int width = fm.horizontalAdvance(text);
    if (!b->icon().isNull())
        width += b->iconSize().width() + 4;
    need.text = QSize(width, fm.height());
    // A check box or option button draws from the left of its room; a push
    // button centres its text.
    const Qt::Alignment align = element == QStyle::SE_PushButtonContents
                                    ? Qt::AlignCenter
                                    : Qt::AlignLeft | Qt::AlignVCenter;
    need.drawn = QStyle::alignedRect(b->layoutDirection(), align, need.text, room);
    // A push button's room never reaches past the button itself.
    need.room = room.intersected(b->rect());
    return true;
}

bool GroupBoxNeed(const QGroupBox *box, Need &need)
{
    if (box->title().isEmpty())
        return false;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    if (box->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics fm(box->font());
    need.text = QSize(fm.horizontalAdvance(ShownButtonText(box->title())), fm.height());
    need.drawn = QRect(label.topLeft(), need.text);
    need.room = box->rect();
    return true;
}

} // namespace

QStringList CutTexts(QWidget *root)
{
    QStringList cut;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (w != root && !w->isVisibleTo(root))
            continue;
        Need need;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (!LabelNeed(label, need))
                continue;
            text = label->text();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (!ButtonNeed(button, need))
                continue;
            text = button->text();
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            if (!GroupBoxNeed(box, need))
                continue;
            text = box->title();
        } else {
            continue;
        }
        const QString name = QStringLiteral("%1 \"%2\"").arg(Describe(w), text);
        if (need.text.width() > need.room.width() || need.text.height() > w->height()) {
            cut << QStringLiteral("%1 needs %2 x %3 px, has %4 x %5")
                       .arg(name)
                       .arg(need.text.width())
                       .arg(need.text.height())
                       .arg(need.room.width())
                       .arg(w->height());
            continue;
        }
        // The text must also lie inside every control that holds this one.
        QRect drawn = need.drawn;
        for (QWidget *child = w, *parent = w->parentWidget(); parent && child != root;
             child = parent, parent = parent->parentWidget()) {
            drawn.translate(child->pos());
            if (!parent->rect().contains(drawn)) {
                cut << QStringLiteral("%1 reaches past %2 (%3,%4 %5 x %6 in %7 x %8)")
                           .arg(name, Describe(parent))
                           .arg(drawn.x())
                           .arg(drawn.y())
                           .arg(drawn.width())
                           .arg(drawn.height())
                           .arg(parent->width())
                           .arg(parent->height());
                break;
            }
        }
    }
    return cut;
}
