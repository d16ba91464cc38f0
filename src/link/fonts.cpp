/*
 * Picks fonts by how they actually render on this machine. FontWithFallbacks passes Qt an ordered
 * list of families. ColumnFont walks a candidate list and keeps the first face that is installed
 * (or the generic monospace name) and whose runs of narrow letters, wide letters and digits
 * measure the same width, so text columns line up.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

QFont FontWithFallbacks(const QStringList &faces, double points)
{
    QFont f;
    f.setFamilies(faces);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

bool LinesUpColumns(const QFont &font)
{
    const QFontMetricsF fm(font);
    const qreal narrow = fm.horizontalAdvance(QStringLiteral("iiiii"));
    const qreal wide = fm.horizontalAdvance(QStringLiteral("WWWWW"));
    const qreal digits = fm.horizontalAdvance(QStringLiteral("00000"));
    // narrow > 0 rejects a font that measures nothing. For example, 30.0 for "iiiii" against 40.0
    // for "WWWWW" fails the 0.01 tolerance.
    return narrow > 0 && qAbs(narrow - wide) < 0.01 && qAbs(narrow - digits) < 0.01;
}

QFont ColumnFont(double points, const QStringList &preferred)
{
    QStringList faces = preferred;
    faces << QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
          << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("Liberation Mono")
          << QStringLiteral("Noto Sans Mono") << QStringLiteral("Noto Mono")
          << QStringLiteral("Courier New") << QStringLiteral("monospace");
    const QStringList installed = QFontDatabase::families();
    // Every installed fixed-pitch face is tried after the named ones.
    for (const QString &face : installed)
        if (QFontDatabase::isFixedPitch(face))
            faces << face;
    // The first occurrence is kept, so the preferred faces still come first.
    faces.removeDuplicates();
    for (const QString &face : faces) {
        // An uninstalled face would measure whatever fontconfig puts in its
        // place; only a face the machine has is taken by name.
        if (face != QLatin1String("monospace") && !installed.contains(face, Qt::CaseInsensitive))
            continue;
        QFont font(face);
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSizeF(points);
        if (LinesUpColumns(font))
            return font;
    }
    // This is reached only when no candidate measured as monospaced.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    return font;
}
