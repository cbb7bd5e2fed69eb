/*
 * Decides whether windows are drawn dark or light. The desktop-following constructor watches the
 * portal's SettingChanged signal, reads the current color-scheme asynchronously and filters
 * application palette changes. Each of these feeds update(), which prefers the portal's answer,
 * falls back to the palette's window lightness, and emits appearanceChanged only when the result
 * differs. The fixed constructor leaves m_follows false, so update() never changes it.
 */
#include "TessiroKorvel/shell/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace korvel {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");

// The portal wraps its value in a variant, and older ones in a second.
QVariant unwrapped(QVariant value)
{
    // At most three layers are peeled; whatever is left is returned for the caller to convert.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

ColorScheme::ColorScheme(QObject* parent)
    : QObject(parent)
    , m_follows(true)
{
    if (qApp)
        qApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // QDBusConnection::connect takes the receiving slot as a signature string.
        bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
            SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
        read << appearanceGroup << schemeKey;
        // The read does not block and waits at most 2000 ms; until it answers, the palette
        // decides.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            QDBusPendingReply<QVariant> reply = *call;
            // On an error m_portal keeps what it holds, so a value already delivered by the signal
            // is not lost.
            if (!reply.isError())
                m_portal = fromPortal(reply.value());
            call->deleteLater();
            update();
        });
    }
    // Sets the first appearance from the palette straight away.
    update();
}

ColorScheme::ColorScheme(Appearance appearance, QObject* parent)
    : QObject(parent)
    , m_appearance(appearance)
{
}

std::optional<Appearance> ColorScheme::fromPortal(const QVariant& value)
{
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return Appearance::dark;
    if (scheme == 2)
        return Appearance::light;
    return std::nullopt;
}

void ColorScheme::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != schemeKey)
        return;
    m_portal = fromPortal(value.variant());
    update();
}

bool ColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void ColorScheme::update()
{
    if (!m_follows)
        return;
    // The palette counts as dark when the window colour's lightness is below 128 of 255; a
    // lightness of 40, for example, gives dark.
    Appearance next = Appearance::light;
    if (m_portal)
        next = *m_portal;
    else if (qApp && QGuiApplication::palette().color(QPalette::Window).lightness() < 128)
        next = Appearance::dark;
    if (next == m_appearance)
        return;
    m_appearance = next;
    emit appearanceChanged();
}

} // namespace korvel
