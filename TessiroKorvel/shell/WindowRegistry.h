#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

namespace korvel {

// The program's windows by id ("settings", "preview", "welcome", "webSignIn"): whoever opens
// one names it here, and each window that exists is made once and brought to the front when
// asked for again. A window no one has registered yet cannot be opened, and the views leave
// out the buttons that would open it.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    static inline const QString settings = QStringLiteral("settings");
    static inline const QString preview = QStringLiteral("preview");
    static inline const QString welcome = QStringLiteral("welcome");
    static inline const QString webSignIn = QStringLiteral("webSignIn");

    struct Entry
    {
        // Makes the window; `route` says where it opens (a settings route word, a page id).
        std::function<QWidget*(const QString& route)> make;
        // Takes a new route while open; none: the route is ignored once the window is open.
        std::function<void(QWidget*, const QString& route)> reroute;
    };

    using QObject::QObject;
    ~WindowRegistry() override;

    void add(const QString& id, Entry entry);
    bool has(const QString& id) const;
    // Opens (or raises) the window; none when no such window exists yet.
    QWidget* open(const QString& id, const QString& route = QString());
    void close(const QString& id);
    QWidget* window(const QString& id) const;

signals:
    void opened(const QString& id);

private:
    std::map<QString, Entry> m_entries;
    std::map<QString, QPointer<QWidget>> m_open;
};

} // namespace korvel
