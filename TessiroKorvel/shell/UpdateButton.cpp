/*
 * Builds the panel's update widget: a QPushButton whose contents are a painted Face showing a
 * symbol and a title, above a small label with the last update's summary. A click asks the model
 * to run an update. Every model signal that bears on the button, and the scheme's appearance
 * change, all lead to refresh. Refresh rebuilds the enabled state, fill colour, symbol, title and
 * summary from the current state, so the widget caches nothing of its own.
 */
#include "TessiroKorvel/shell/UpdateButton.h"

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/PanelLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvel {

// The button's label: a symbol and one line of text, centred, the text cut when too long.
class UpdateButton::Face : public QWidget
{
public:
    explicit Face(QWidget* parent)
        : QWidget(parent)
    {
        // Clicks pass through the face to the button underneath, which owns the clicked signal.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(panelLook::font(14, layout::Font::Weight::semibold));
    }
    void set(const QString& symbol, const QString& text)
    {
        m_symbol = symbol;
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr double symbolSize = 14;
        constexpr double gap = 8;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        // The text gets the width minus 24 px of padding, the symbol and the gap, never less than
        // zero. For example, a width of 300 leaves 300 - 24 - 14 - 8 = 254 px before the text is
        // elided.
        const double room = std::max(0.0, width() - 24 - symbolSize - gap);
        const QString shown = metrics.elidedText(m_text, Qt::ElideRight, room);
        const double total = symbolSize + gap + metrics.horizontalAdvance(shown);
        // The symbol and the shown text are centred together as one block, not the text alone.
        const double left = (width() - total) / 2;
        painter.drawPixmap(QPointF(left, (height() - symbolSize) / 2),
            panelLook::symbol(m_symbol, Qt::white, symbolSize, devicePixelRatioF() * 2));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(left + symbolSize + gap, 0, total - symbolSize - gap + 1, height()),
            Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString m_symbol;
    QString m_text;
};

UpdateButton::UpdateButton(AppModel& model, ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scheme(scheme)
    , m_button(new QPushButton(this))
    , m_face(new Face(m_button))
    , m_last(new QLabel(this))
{
    m_button->setMinimumHeight(40);
    m_button->setCursor(Qt::PointingHandCursor);
    auto* label = new QHBoxLayout(m_button);
    label->setContentsMargins(0, 0, 0, 0);
    label->addWidget(m_face);
    m_last->setFont(panelLook::font(11, layout::Font::Weight::regular));
    m_last->setTextFormat(Qt::PlainText);
    m_last->setAlignment(Qt::AlignHCenter);
    // An Ignored horizontal policy stops a long summary from widening the panel; the label takes
    // whatever width the column gives it.
    m_last->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_button);
    column->addWidget(m_last);

    connect(m_button, &QPushButton::clicked, this, [this] {
        // The run reports through the model; its answer is not needed here.
        m_model.update(QStringLiteral("Update now"));
    });
    connect(&m_model, &AppModel::pushingChanged, this, &UpdateButton::refresh);
    connect(&m_model, &AppModel::pushStepChanged, this, &UpdateButton::refresh);
    connect(&m_model, &AppModel::settingsChanged, this, &UpdateButton::refresh);
    connect(&m_model, &AppModel::stateChanged, this, &UpdateButton::refresh);
    connect(&m_scheme, &ColorScheme::appearanceChanged, this, &UpdateButton::refresh);
    refresh();
}

QString UpdateButton::title() const
{
    // While an update runs, the model's step text replaces the title, falling back to "Updating…"
    // when the step is empty.
    if (m_model.pushing())
        return m_model.pushStep().isEmpty() ? QStringLiteral("Updating\u2026") : m_model.pushStep();
    const auto& screens = m_model.settings().screens;
    // Only enabled screens count toward the plural. Two enabled out of three gives "the TVs"; one
    // or none gives "the TV".
    const auto enabled = std::count_if(screens.begin(), screens.end(), [](const Screen& s) { return s.enabled; });
    return enabled > 1 ? QStringLiteral("Update the TVs now") : QStringLiteral("Update the TV now");
}

void UpdateButton::refresh()
{
    const Appearance appearance = m_scheme.appearance();
    const bool pushing = m_model.pushing();
    const DashSettings& settings = m_model.settings();
    // The button is disabled during a run, so a second click can't start another one. It is also
    // disabled when neither kind of screen checked by the settings is on.
    m_button->setEnabled(!pushing && (settings.anyFrameScreenOn() || settings.anyAppleTVScreenOn()));
    const QColor fill = pushing ? panelLook::accentDeep(appearance) : panelLook::accent(appearance);
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }").arg(panelLook::css(fill)));
    m_face->set(pushing ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("sparkles"), title());

    const std::optional<QString>& summary = m_model.state().lastSummary;
    // The summary line stays hidden until the state holds a last summary.
    m_last->setVisible(summary.has_value());
    m_last->setText(summary ? QStringLiteral("Last: ") + *summary : QString());
    m_last->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::secondary(appearance))));
}

} // namespace korvel
