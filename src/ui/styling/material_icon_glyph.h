#pragma once

#include "generated/material_icon_names.h"

#include <cstddef>
#include <optional>
#include <string_view>

// A glyph of the Material Icons font, named as the icon set names it ("inbox", "upload",
// "format_list_numbered"). The name is looked up while compiling, in the table made from the
// font's own code-point map: a name the set does not have does not compile, so a misspelt icon
// cannot reach a screen as an empty square.
namespace MaterialIcons {

// The code point of `name`, none when the set has no icon of that name.
constexpr std::optional<char32_t> codePointOf(std::string_view name) {
    const auto *first = std::begin(MaterialIconNames::entries);
    std::size_t count = std::size(MaterialIconNames::entries);
    while (count > 0) {
        const std::size_t half = count / 2;
        if (first[half].name < name) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (first != std::end(MaterialIconNames::entries) && first->name == name)
        return first->codePoint;
    return std::nullopt;
}

// Not constexpr on purpose: a constant evaluation that reaches it fails, and the compiler's
// message names it.
void iconNameNotInMaterialIconsFont();

class Glyph {
public:
    // No icon.
    constexpr Glyph() = default;
    template <std::size_t N>
    consteval Glyph(const char (&name)[N]) {
        const std::optional<char32_t> found = codePointOf(std::string_view(name, N - 1));
        if (!found)
            iconNameNotInMaterialIconsFont();
        _codePoint = *found;
    }

    constexpr char32_t codePoint() const { return _codePoint; }
    constexpr explicit operator bool() const { return _codePoint != 0; }
    friend constexpr bool operator==(Glyph, Glyph) = default;

private:
    char32_t _codePoint = 0;
};

} // namespace MaterialIcons
