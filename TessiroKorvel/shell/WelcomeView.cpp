/*
 * Builds the first-run welcome window: a header, an intro, three step buttons that open the
 * settings window at a route, an optional open-at-login switch with a note, and a Get Started
 * button. The steps and Get Started exist only when the WindowRegistry has a settings window, and
 * the switch only when an OpenAtLogin was given. Showing the window records shownKey in the
 * key-value store. Choosing a step or Get Started opens settings and then closes the welcome
 * window.
 */
#include "TessiroKorvel/shell/WelcomeView.h"

#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/MenuBarIcon.h"
#include "TessiroKorvel/shell/OpenAtLogin.h"
#include "TessiroKorvel/shell/PanelLook.h"
#include "TessiroKorvel/shell/WindowRegistry.h"
#include "platform/KeyValueStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

namespace {

// One row of the welcome list; destination is the settings route its button opens.
struct Step
{
    int number;
    TessiroColor color;
    const char* symbol;
    const char* title;
    const char* detail;
    const char* destination;
};

// The numbers are shown as written, not taken from the array position, so reordering the rows
// means renumbering them.
const Step welcomeSteps[] = {
    { 1, TessiroColor::plum, "tv", "Add a screen", "Your Frame, or an Apple TV with Tessiro open.", "frame" },
    { 2, TessiroColor::teal, "tray.full", "Pick your sources",
        "Calendars, Reminders lists, the weather's place, pictures, news.", "calendar" },
    { 3, TessiroColor::coral, "paintpalette", "Make your cards", "On the Easel: each card's style, look and widgets.",
        "easel" },
};

// Shown under the login switch whenever there is no failure to report.
const QString defaultNote
    = QStringLiteral("The schedule runs while Korvel is open, so a computer that stays on is best.");

// One step: a badge, the title and detail, a chevron, on the colour's tint.
QPushButton* stepButton(const Step& step, Appearance a, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }")
                              .arg(panelLook::css(panelLook::tint(step.color, a))));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    auto* badge = new QLabel(button);
    // The badge is painted on a 68 px canvas and then given a device pixel ratio of 2. It
    // therefore lays out at 34×34 logical pixels, matching the label's fixed size, while keeping
    // twice the detail on dense screens.
    QPixmap disc(68, 68);
    disc.fill(Qt::transparent);
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(panelLook::solid(step.color, a));
        painter.drawEllipse(QRectF(0, 0, 68, 68));
        painter.drawPixmap(QPointF(19, 19),
            panelLook::symbol(QString::fromLatin1(step.symbol), panelLook::onSolid(step.color, a), 15, 2.0));
    }
    disc.setDevicePixelRatio(2.0);
    badge->setPixmap(disc);
    badge->setFixedSize(34, 34);
    const QString ink = panelLook::css(panelLook::tintInk(step.color, a));
    auto* title
        = new QLabel(QString::number(step.number) + QStringLiteral(". ") + QString::fromUtf8(step.title), button);
    title->setFont(panelLook::font(14, layout::Font::Weight::semibold));
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink));
    auto* detail = new QLabel(QString::fromUtf8(step.detail), button);
    detail->setFont(panelLook::font(11, layout::Font::Weight::regular));
    QColor soft = panelLook::tintInk(step.color, a);
    // The detail text uses the tint ink at 80% opacity and the chevron uses it at 60%, so both
    // read as quieter than the title.
    soft.setAlphaF(0.8);
    detail->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(panelLook::css(soft)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(title);
    texts->addWidget(detail);
    QColor chevronInk = panelLook::tintInk(step.color, a);
    chevronInk.setAlphaF(0.6);
    auto* chevron = new QLabel(button);
    chevron->setPixmap(panelLook::symbol(QStringLiteral("chevron.right"), chevronInk, 11));
    // The labels let clicks fall through, so the whole row acts as the button.
    for (QLabel* label : { badge, title, detail, chevron })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge);
    row->addLayout(texts, 1);
    row->addWidget(chevron);
    button->setMinimumHeight(54);
    return button;
}

} // namespace

WelcomeView::WelcomeView(WindowRegistry& windows, std::shared_ptr<KeyValueStore> defaults, OpenAtLogin* login,
    ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_defaults(std::move(defaults))
    , m_login(login)
    , m_scheme(scheme)
    , m_atLogin(new QCheckBox(QStringLiteral("Open Tessiro Korvel at login"), this))
    , m_note(new QLabel(this))
    , m_start(new QPushButton(QStringLiteral("Get Started"), this))
{
    const Appearance a = m_scheme.appearance();
    setWindowTitle(QStringLiteral("Welcome to Tessiro Korvel"));
    setWindowIcon(MenuBarIcon::appIcon());
    // A fixed width with word-wrapped labels lets the window's height follow the text.
    setFixedWidth(520);
    const QString ink = panelLook::css(panelLook::ink(a));

    auto* icon = new QLabel(this);
    icon->setPixmap(MenuBarIcon::appIcon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    auto* title = new QLabel(QStringLiteral("Welcome to Tessiro Korvel"), this);
    title->setFont(panelLook::titleFont(26));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    auto* line
        = new QLabel(QStringLiteral("Your calendar, to-dos, weather and photos, on the TVs around the house."), this);
    line->setFont(panelLook::font(13, layout::Font::Weight::regular));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(panelLook::css(panelLook::secondary(a))));
    line->setWordWrap(true);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(line);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    auto* intro = new QLabel(QStringLiteral("Korvel lives in the menu bar. It draws cards and hangs them on a Samsung "
                                            "Frame and on Apple TVs running Tessiro, and switches each screen between "
                                            "channels on a schedule."),
        this);
    intro->setFont(panelLook::font(13, layout::Font::Weight::regular));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    intro->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addLayout(header);
    column->addWidget(intro);

    // The steps and Get Started open the settings window: left out until it exists.
    const bool settings = m_windows.has(WindowRegistry::settings);
    if (settings) {
        auto* steps = new QVBoxLayout;
        steps->setSpacing(10);
        for (const Step& step : welcomeSteps) {
            QPushButton* button = stepButton(step, a, this);
            const QString destination = QString::fromLatin1(step.destination);
            // Each button captures its own copy of its route, so a click opens settings at that
            // step's page.
            connect(button, &QPushButton::clicked, this, [this, destination] { go(destination); });
            steps->addWidget(button);
            m_steps.push_back(button);
        }
        column->addLayout(steps);
    }

    auto* loginBox = new QVBoxLayout;
    loginBox->setSpacing(4);
    m_atLogin->setFont(panelLook::font(13, layout::Font::Weight::regular));
    m_atLogin->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    m_note->setWordWrap(true);
    loginBox->addWidget(m_atLogin);
    loginBox->addWidget(m_note);
    column->addLayout(loginBox);
    // Without an OpenAtLogin the switch and its note are hidden and no signal is connected.
    // loginChanged, which dereferences m_login, therefore never runs.
    m_atLogin->setVisible(m_login != nullptr);
    m_note->setVisible(m_login != nullptr);
    if (m_login) {
        // The box starts from m_login's current state.
        m_atLogin->setChecked(m_login->isEnabled());
        // This connects clicked rather than toggled, so the setChecked calls here and in
        // loginChanged don't fire it again.
        connect(m_atLogin, &QCheckBox::clicked, this, &WelcomeView::loginChanged);
    }
    // Fills the note with the default text and colour before the first show.
    showNote(std::nullopt);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(m_start);
    column->addLayout(footer);
    // Without a settings window, Get Started is hidden and is not the default button, so Return
    // doesn't trigger it.
    m_start->setVisible(settings);
    m_start->setDefault(settings);
    m_start->setAutoDefault(settings);
    connect(m_start, &QPushButton::clicked, this, [this] { go(QStringLiteral("frame")); });
}

void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is written on every show, not only the first; this code only ever sets it to true.
    m_defaults->setBool(shownKey, true);
}

void WelcomeView::go(const QString& route)
{
    // Settings is opened first, and only then is the welcome window closed, through the registry
    // rather than by closing this widget directly.
    m_windows.open(WindowRegistry::settings, route);
    m_windows.close(WindowRegistry::welcome);
}

void WelcomeView::loginChanged(bool on)
{
    // setEnabled returns a failure text or nullopt. Either way the box is then reset to the real
    // state, so a refused change flips it back.
    const std::optional<QString> failure = m_login->setEnabled(on);
    showNote(failure);
    m_atLogin->setChecked(m_login->isEnabled());
}

void WelcomeView::showNote(const std::optional<QString>& note)
{
    m_note->setText(note.value_or(defaultNote));
    // A failure note uses a fixed warning colour; the default note uses the palette's placeholder
    // colour.
    m_note->setStyleSheet(note
            ? QStringLiteral("color: #e8890c;")
            : QStringLiteral("color: %1;").arg(panelLook::css(palette().color(QPalette::PlaceholderText))));
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is read from the scheme's appearance at each paint, so a repaint picks up the
    // current appearance.
    painter.fillRect(rect(), panelLook::background(m_scheme.appearance()));
}

} // namespace korvel
