#pragma once

#include "TessiroKorvel/model/TessiroColor.h"

#include <QImage>
#include <QWidget>

namespace korvel {

class ColorScheme;

// The little picture of what a screen shows: the card last hung on it, or a tile with the
// symbol of the channel's kind, framed in the channel's colour.
class ScreenThumb : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenThumb(ColorScheme& scheme, QWidget* parent = nullptr);

    void setLook(const QImage& image, TessiroColor tessiro, const QString& symbol, bool dark);
    const QString& symbol() const { return m_symbol; }
    TessiroColor tessiro() const { return m_tessiro; }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme& m_scheme;
    QImage m_image;
    TessiroColor m_tessiro = TessiroColor::gray;
    QString m_symbol;
    bool m_dark = false;
};

} // namespace korvel
