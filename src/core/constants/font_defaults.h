#pragma once

#include <QString>

// Where the PDF export finds the Noto Sans SC typeface. The download addresses are settings: the
// preferences "pdf_font_url" and "pdf_font_weight_url" override them.
namespace FontDefaults {
// Files looked for in the application's font folder.
inline const QString regularAsset = QStringLiteral("NotoSansSC-Regular.ttf");
inline const QString boldAsset = QStringLiteral("NotoSansSC-Bold.ttf");
// The installed typeface used when the asset files are missing.
inline const QString systemFamily = QStringLiteral("Noto Sans CJK SC");
// One TrueType file of the typeface that serves both weights.
inline const QString fontUrl =
    QStringLiteral("https://github.com/google/fonts/raw/main/ofl/notosanssc/NotoSansSC%5Bwght%5D.ttf");
// One TrueType file per weight; "{weight}" becomes 400 (regular) or 700 (bold).
inline const QString weightFontUrl =
    QStringLiteral("https://cdn.jsdelivr.net/fontsource/fonts/noto-sans-sc@latest/chinese-simplified-{weight}-normal.ttf");
inline constexpr int downloadTimeoutMs = 15000;
} // namespace FontDefaults
