#pragma once

#include "TessiroKorvel/cards/DynamicColor.h"

#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <optional>

namespace korvel {

// Whether the windows are drawn dark or light. It follows the desktop's "color-scheme"
// setting from the freedesktop portal where one answers, and the palette's lightness where
// none does or the user has no preference. Main thread only.
class ColorScheme : public QObject
{
    Q_OBJECT
public:
    // Follows the desktop.
    explicit ColorScheme(QObject* parent = nullptr);
    // Stays at `appearance`; no desktop is asked.
    explicit ColorScheme(Appearance appearance, QObject* parent = nullptr);

    Appearance appearance() const { return m_appearance; }
    // The portal's value: 1 prefers dark, 2 prefers light, anything else says nothing.
    static std::optional<Appearance> fromPortal(const QVariant& value);

signals:
    void appearanceChanged();

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    bool m_follows = false;
    std::optional<Appearance> m_portal;
    Appearance m_appearance = Appearance::light;
};

} // namespace korvel
