#pragma once

#include <QColor>
#include <QRgb>

// The Material palette hues that carry meaning on the transaction screens (accents, tints,
// boxes and their borders), each with its shades 50 to 800. Named once here; the screens and
// dialogs take their colours from these and write no hex codes of their own.
//
//   MaterialColors::green.shade(50)   // #E8F5E9, the light green of a total box
//   MaterialColors::orange.primary()  // #FF9800
struct MaterialSwatch {
    QRgb s50, s100, s200, s300, s400, s500, s600, s700, s800;

    // The shade 50, 100, ... 800; any other number gives the primary shade 500.
    constexpr QRgb rgb(int shade) const {
        switch (shade) {
        case 50: return s50;
        case 100: return s100;
        case 200: return s200;
        case 300: return s300;
        case 400: return s400;
        case 600: return s600;
        case 700: return s700;
        case 800: return s800;
        default: return s500;
        }
    }
    QColor shade(int shade) const { return QColor::fromRgb(rgb(shade)); }
    QColor primary() const { return shade(500); }
};

namespace MaterialColors {

inline constexpr MaterialSwatch blue{0xFFE3F2FD, 0xFFBBDEFB, 0xFF90CAF9, 0xFF64B5F6, 0xFF42A5F5,
                                     0xFF2196F3, 0xFF1E88E5, 0xFF1976D2, 0xFF1565C0};
inline constexpr MaterialSwatch green{0xFFE8F5E9, 0xFFC8E6C9, 0xFFA5D6A7, 0xFF81C784, 0xFF66BB6A,
                                      0xFF4CAF50, 0xFF43A047, 0xFF388E3C, 0xFF2E7D32};
inline constexpr MaterialSwatch orange{0xFFFFF3E0, 0xFFFFE0B2, 0xFFFFCC80, 0xFFFFB74D, 0xFFFFA726,
                                       0xFFFF9800, 0xFFFB8C00, 0xFFF57C00, 0xFFEF6C00};
inline constexpr MaterialSwatch teal{0xFFE0F2F1, 0xFFB2DFDB, 0xFF80CBC4, 0xFF4DB6AC, 0xFF26A69A,
                                     0xFF009688, 0xFF00897B, 0xFF00796B, 0xFF00695C};
inline constexpr MaterialSwatch indigo{0xFFE8EAF6, 0xFFC5CAE9, 0xFF9FA8DA, 0xFF7986CB, 0xFF5C6BC0,
                                       0xFF3F51B5, 0xFF3949AB, 0xFF303F9F, 0xFF283593};
inline constexpr MaterialSwatch purple{0xFFF3E5F5, 0xFFE1BEE7, 0xFFCE93D8, 0xFFBA68C8, 0xFFAB47BC,
                                       0xFF9C27B0, 0xFF8E24AA, 0xFF7B1FA2, 0xFF6A1B9A};
inline constexpr MaterialSwatch amber{0xFFFFF8E1, 0xFFFFECB3, 0xFFFFE082, 0xFFFFD54F, 0xFFFFCA28,
                                      0xFFFFC107, 0xFFFFB300, 0xFFFFA000, 0xFFFF8F00};
inline constexpr MaterialSwatch red{0xFFFFEBEE, 0xFFFFCDD2, 0xFFEF9A9A, 0xFFE57373, 0xFFEF5350,
                                    0xFFF44336, 0xFFE53935, 0xFFD32F2F, 0xFFC62828};
inline constexpr MaterialSwatch grey{0xFFFAFAFA, 0xFFF5F5F5, 0xFFEEEEEE, 0xFFE0E0E0, 0xFFBDBDBD,
                                     0xFF9E9E9E, 0xFF757575, 0xFF616161, 0xFF424242};

inline constexpr MaterialSwatch cyan{0xFFE0F7FA, 0xFFB2EBF2, 0xFF80DEEA, 0xFF4DD0E1, 0xFF26C6DA,
                                     0xFF00BCD4, 0xFF00ACC1, 0xFF0097A7, 0xFF00838F};
inline constexpr MaterialSwatch pink{0xFFFCE4EC, 0xFFF8BBD0, 0xFFF48FB1, 0xFFF06292, 0xFFEC407A,
                                     0xFFE91E63, 0xFFD81B60, 0xFFC2185B, 0xFFAD1457};
inline constexpr MaterialSwatch deepPurple{0xFFEDE7F6, 0xFFD1C4E9, 0xFFB39DDB, 0xFF9575CD, 0xFF7E57C2,
                                           0xFF673AB7, 0xFF5E35B1, 0xFF512DA8, 0xFF4527A0};

} // namespace MaterialColors
