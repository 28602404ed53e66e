#pragma once

#include <QString>
#include <QStringList>

// Where the PDF export finds the Noto Sans SC typeface. The download addresses are settings: the
// preferences "pdf_font_url" and "pdf_font_weight_url" override them.
namespace FontDefaults {
// Files looked for in the application's font folder.
inline const QString regularAsset = QStringLiteral("NotoSansSC-Regular.ttf");
inline const QString boldAsset = QStringLiteral("NotoSansSC-Bold.ttf");
// Installed typefaces used, in this order, when the asset files are missing, before any
// download. Droid Sans Fallback (Debian's fonts-droid-fallback) comes first: it has TrueType
// outlines and no Kangxi radicals sharing glyphs with common characters, so the text of the PDF
// reads back as written. Noto Sans CJK has CFF outlines whose glyphs the radicals share, and the PDF's text
// layer then gives 户 as ⼾ and loses digits beside Latin letters; it is kept only as the last
// resort, for drawing. The window's own typeface is set elsewhere and stays Noto Sans SC.
inline const QStringList systemFamilies = {QStringLiteral("Droid Sans Fallback"),
                                           QStringLiteral("Noto Sans CJK SC")};
// One TrueType file of the typeface that serves both weights.
inline const QString fontUrl =
    QStringLiteral("https://github.com/google/fonts/raw/main/ofl/notosanssc/NotoSansSC%5Bwght%5D.ttf");
// One TrueType file per weight; "{weight}" becomes 400 (regular) or 700 (bold).
inline const QString weightFontUrl =
    QStringLiteral("https://cdn.jsdelivr.net/fontsource/fonts/noto-sans-sc@latest/chinese-simplified-{weight}-normal.ttf");
inline constexpr int downloadTimeoutMs = 15000;
} // namespace FontDefaults
