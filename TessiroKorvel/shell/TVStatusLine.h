#pragma once

#include "TessiroKorvel/frame/FrameService.h"

#include <QLabel>
#include <QPointer>

namespace korvel {

// A Frame screen's status in one line: no TV chosen, its address, being checked, reached
// (its name and Art Mode) or unreachable (the reason, at most two lines). The page that
// shows it gives it its font and colour.
class TVStatusLine : public QLabel
{
    Q_OBJECT
public:
    explicit TVStatusLine(QWidget* parent = nullptr);

    // Follows `frame`'s state from now on.
    void follow(FrameService* frame, const QString& host);

    static QString text(const FrameService::Link& link, const FrameService::Info& info, std::optional<bool> artModeOn,
        const QString& host);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<FrameService> m_frame;
    QString m_host;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace korvel
