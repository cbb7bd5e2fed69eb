#pragma once

#include "TessiroKorvel/model/WebSlide.h"
#include "TessiroKorvel/web/PageRenderer.h"
#include "platform/SupportFolder.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The one place web-page cards get their pictures. Keeps the last picture of each page
// as "<id>.png" in the support folder's "WebSlides" folder (its modification time is
// when it was drawn), serves it again while it is younger than the page's refresh
// minutes, and lets every caller asking for a page that is being drawn share that one
// drawing. Main thread only.
//
// Cards with the same page id share one file on purpose; a drawing only ever replaces
// the file with a whole new picture, so a failed drawing leaves the other card's
// picture in place.
class WebSlides : public QObject
{
    Q_OBJECT

public:
    WebSlides(std::shared_ptr<PageRenderer> renderer, SupportFolder support, QObject* parent = nullptr);

    // The page's picture, 3840 × 2160, or none; the reason is then in problems().
    // Never throws.
    QCoro::Task<std::optional<QImage>> picture(WebSlide card, bool force);

    const QHash<QUuid, QDateTime>& renderedAt() const { return m_renderedAt; }
    const QHash<QUuid, QString>& problems() const { return m_problems; }
    const QSet<QUuid>& rendering() const { return m_rendering; }
    bool isDrawing(const QUuid& id) const { return m_inFlight.contains(id); }

    std::optional<QDateTime> cachedRender(const WebSlide& card) const;
    std::optional<QImage> loadCachedRender(const QUuid& id) const;
    QString rendersFolder() const;
    QString renderPath(const QUuid& id) const;
    // Deletes every file of the folder that is not the picture of one of `inUse`.
    void removeUnusedRenders(const std::vector<WebSlide>& inUse) const;

    static QString problemText(std::exception_ptr error);
    static QString fileName(const QUuid& id);

signals:
    void renderedAtChanged();
    void problemsChanged();
    void renderingChanged();

private:
    struct Drawing;

    QCoro::Task<> runDrawing(WebSlide card, std::shared_ptr<Drawing> drawing);
    QCoro::Task<std::optional<QImage>> renderAndCache(WebSlide card);
    void setRenderedAt(const QUuid& id, std::optional<QDateTime> when);
    void setProblem(const QUuid& id, std::optional<QString> text);
    void setRendering(const QUuid& id, bool on);

    std::shared_ptr<PageRenderer> m_renderer;
    SupportFolder m_support;
    QHash<QUuid, QDateTime> m_renderedAt;
    QHash<QUuid, QString> m_problems;
    QSet<QUuid> m_rendering;
    QHash<QUuid, std::shared_ptr<Drawing>> m_inFlight;
};

} // namespace korvel
