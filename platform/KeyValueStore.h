#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace korvel {

// The user's small per-program settings (flags, numbers, documents) by key.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;

    virtual std::optional<QVariant> value(const QString& key) const = 0;
    // False when the value could not be stored (no permission, disk full, …).
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;

    // Byte data under the key; nothing when absent or of another type.
    std::optional<QByteArray> data(const QString& key) const
    {
        const auto stored = value(key);
        if (!stored || stored->typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return stored->toByteArray();
    }
    bool setData(const QString& key, const QByteArray& bytes) { return setValue(key, QVariant(bytes)); }

    // False when absent. Text forms count too, since a hand-edited file holds text:
    // "true", "yes" and non-zero numbers are true.
    bool boolValue(const QString& key) const
    {
        const auto stored = value(key);
        if (!stored)
            return false;
        switch (stored->typeId()) {
        case QMetaType::Bool:
            return stored->toBool();
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            const QString text = stored->toString().trimmed().toLower();
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            return isNumber ? number != 0 : text == QLatin1String("true") || text == QLatin1String("yes");
        }
        default:
            return stored->canConvert<double>() && stored->toDouble() != 0;
        }
    }
    bool setBool(const QString& key, bool on) { return setValue(key, QVariant(on)); }
};

} // namespace korvel
