/*
 * Builds a sans-serif font from a face list at a fractional point size.
 */
#include "fonts.h"

QFont FontWithFallbacks(const QStringList &faces, double points)
{
    QFont f;
    f.setFamilies(faces);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}
