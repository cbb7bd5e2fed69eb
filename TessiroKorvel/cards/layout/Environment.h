#pragma once

#include "TessiroKorvel/cards/layout/Font.h"
#include "TessiroKorvel/cards/layout/Geometry.h"
#include "TessiroKorvel/cards/layout/Paint.h"

#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

namespace korvel::layout {

enum class ColorScheme { light, dark };
enum class TruncationMode { head, middle, tail };
enum class TextCase { asIs, upper, lower };

// Values handed down the tree: the colour scheme, text defaults and any value of the
// program's own, keyed by its type (the card palette, for one). Immutable; `with…`
// returns a changed copy.
class Environment
{
public:
    Environment();

    ColorScheme colorScheme() const { return d->scheme; }
    const Font& font() const { return d->font; }
    // The text colour when none is set: black on light, white on dark.
    Paint foreground() const;
    // 0 means no limit.
    int lineLimit() const { return d->lineLimit; }
    TruncationMode truncationMode() const { return d->truncation; }
    double minimumScaleFactor() const { return d->minimumScale; }
    HAlign multilineTextAlignment() const { return d->multilineAlignment; }
    TextCase textCase() const { return d->textCase; }

    Environment withColorScheme(ColorScheme s) const;
    Environment withFont(const Font& f) const;
    Environment withForeground(const Paint& p) const;
    Environment withLineLimit(int lines) const;
    Environment withTruncationMode(TruncationMode m) const;
    Environment withMinimumScaleFactor(double factor) const;
    Environment withMultilineTextAlignment(HAlign a) const;
    Environment withTextCase(TextCase c) const;

    template <typename T> Environment with(T value) const
    {
        Environment e = copy();
        auto& values = e.d->values;
        const std::type_index key(typeid(T));
        for (auto& [k, v] : values)
            if (k == key) {
                v = std::make_shared<const T>(std::move(value));
                return e;
            }
        values.emplace_back(key, std::make_shared<const T>(std::move(value)));
        return e;
    }

    // The value of type T set by an ancestor, or null.
    template <typename T> const T* find() const
    {
        for (const auto& [k, v] : d->values)
            if (k == std::type_index(typeid(T)))
                return static_cast<const T*>(v.get());
        return nullptr;
    }
    template <typename T> T valueOr(T fallback) const
    {
        const T* v = find<T>();
        return v ? *v : fallback;
    }

    // Identity of this set of values, for caches of one layout pass.
    const void* identity() const { return d.get(); }

private:
    struct Data
    {
        ColorScheme scheme = ColorScheme::light;
        Font font = Font::system(17);
        std::optional<Paint> foreground;
        int lineLimit = 0;
        TruncationMode truncation = TruncationMode::tail;
        double minimumScale = 1;
        HAlign multilineAlignment = HAlign::leading;
        TextCase textCase = TextCase::asIs;
        std::vector<std::pair<std::type_index, std::shared_ptr<const void>>> values;
    };
    Environment copy() const;
    Data& mut() { return *d; }

    std::shared_ptr<Data> d;
};

} // namespace korvel::layout
