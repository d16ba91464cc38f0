#include "text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTableView>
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

// What an edit box shows: its text (with the blanks of an input mask), and a
// cursor after it. The box shows all of it when no scrolling is needed.
bool LineEditNeed(const QLineEdit *edit, Need &need)
{
    const QString text = edit->echoMode() == QLineEdit::Normal ? edit->displayText() : QString();
    if (text.isEmpty())
        return false;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->contentsRect();
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    opt.features = QStyleOptionFrame::None;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins m = edit->textMargins();
    // The line edit keeps two pixels clear either side of its text.
    constexpr int kEditMargin = 2;
    room.adjust(m.left() + kEditMargin, m.top(), -(m.right() + kEditMargin), -m.bottom());
    const QFontMetricsF fm(edit->font());
    need.text =
        QSize(int(std::lround(fm.horizontalAdvance(text))) + 1, int(std::ceil(fm.height())));
    need.room = room;
    need.drawn = QStyle::alignedRect(edit->layoutDirection(), edit->alignment(), need.text, room);
    return true;
}

// Every cell of a grid whose text needs more room than the cell leaves it:
// the cell less its grid line, less the margin the grid's style keeps either
// side of an item's text (where Qt's item views elide a wrapped text, or
// cut a single word). A text that wraps counts as whole when all its lines
// fit the cell's height.
QStringList CutCells(QTableView *view, const QString &where)
{
    QStringList cut;
    QAbstractItemModel *model = view->model();
    if (!model)
        return cut;
    const int grid = view->showGrid() ? 1 : 0;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (view->isRowHidden(r))
            continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const QModelIndex index = model->index(r, c);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant fontData = index.data(Qt::FontRole);
            const QFont font = fontData.isValid() ? fontData.value<QFont>() : view->font();
            // The cell less its grid line, less the style's margin either side.
            const QRect room(view->columnViewportPosition(c) + margin, view->rowViewportPosition(r),
                             view->columnWidth(c) - grid - 2 * margin, view->rowHeight(r) - grid);
            const QFontMetricsF fm(font);
            const qreal width = fm.horizontalAdvance(text);
            bool fits = width <= room.width() && fm.height() <= room.height();
            if (!fits && view->wordWrap()) {
                // Wrapped onto further lines, as far as the cell is high.
                const QRectF lines =
                    fm.boundingRect(QRectF(0, 0, room.width(), 1e6), Qt::TextWordWrap, text);
                fits = lines.width() <= room.width() && lines.height() <= room.height();
            }
            if (!fits)
                cut << QStringLiteral("%1 cell (%2,%3) \"%4\" needs %5 x %6 px, has %7 x %8")
                           .arg(where)
                           .arg(r)
                           .arg(c)
                           .arg(text)
                           .arg(width, 0, 'f', 1)
                           .arg(fm.height(), 0, 'f', 1)
                           .arg(room.width())
                           .arg(room.height());
        }
    }
    return cut;
}

bool Shown(QWidget *w, QWidget *root) { return w == root || w->isVisibleTo(root); }

// What a control shows that another must not cover, in its parent's
// coordinates: the whole control for one that takes input or draws a face
// (a button with a caption, an edit box, a grid, a frame with a title, a
// boxed or filled label with text), only the text for a bare label. Pictures,
// caption-less buttons and plain containers show nothing that counts.
bool Face(QWidget *w, QRect &face)
{
    if (auto *label = qobject_cast<QLabel *>(w)) {
        Need need;
        if (!LabelNeed(label, need))
            return false;
        face = label->frameShape() != QFrame::NoFrame || label->autoFillBackground()
                   ? label->geometry()
                   : need.drawn.intersected(label->rect()).translated(label->pos());
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return false;
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        if (box->title().isEmpty())
            return false;
    } else if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractItemView *>(w) &&
               !qobject_cast<QProgressBar *>(w)) {
        return false;
    }
    face = w->geometry();
    return true;
}

} // namespace

QStringList CutTexts(QWidget *root)
{
    QStringList cut;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!Shown(w, root))
            continue;
        Need need;
        QString text;
        if (auto *view = qobject_cast<QTableView *>(w)) {
            cut << CutCells(view, Describe(w));
            continue;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (!LineEditNeed(edit, need))
                continue;
            text = edit->displayText();
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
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

QStringList OverlappingControls(QWidget *root)
{
    QStringList found;
    QList<QWidget *> parents = root->findChildren<QWidget *>();
    parents.prepend(root);
    for (QWidget *parent : parents) {
        if (!Shown(parent, root))
            continue;
        QList<QWidget *> children;
        QList<QRect> faces;
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            QRect face;
            if (w && !w->isWindow() && Shown(w, root) && Face(w, face)) {
                children << w;
                faces << face;
                if (!parent->rect().contains(face))
                    found << QStringLiteral("%1 reaches past %2 (%3,%4 %5 x %6 in %7 x %8)")
                                 .arg(Describe(w), Describe(parent))
                                 .arg(face.x())
                                 .arg(face.y())
                                 .arg(face.width())
                                 .arg(face.height())
                                 .arg(parent->width())
                                 .arg(parent->height());
            }
        }
        auto insideGrid = [](QWidget *w, QWidget *other) {
            return qobject_cast<QAbstractItemView *>(other) &&
                   other->geometry().contains(w->geometry());
        };
        for (int i = 0; i < children.size(); ++i) {
            for (int j = i + 1; j < children.size(); ++j) {
                QWidget *a = children[i];
                QWidget *b = children[j];
                const QRect both = faces[i].intersected(faces[j]);
                if (both.isEmpty() || insideGrid(a, b) || insideGrid(b, a))
                    continue;
                found << QStringLiteral("%1 and %2 share %3 x %4 px at %5,%6")
                             .arg(Describe(a), Describe(b))
                             .arg(both.width())
                             .arg(both.height())
                             .arg(both.x())
                             .arg(both.y());
            }
        }
    }
    return found;
}
