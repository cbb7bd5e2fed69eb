/*
 * Builds the sign-in window: a bar of back, reload, address field, busy bar and Done button above
 * either a web view on the shared profile or a notice when there is no profile, with a caption
 * about the card below. Bar actions drive the view directly or through go(), while SignInPage
 * signals feed back into the back button, the busy bar and the address text. The card's address is
 * loaded on showing only while the field is still empty.
 */
#include "TessiroKorvel/webview/SignInWindow.h"

#include "TessiroKorvel/web/SignInAddress.h"
#include "TessiroKorvel/webview/SignInPage.h"
#include "TessiroKorvel/webview/WebProfile.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace korvel {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

SignInWindow::SignInWindow(const WebProfile& profile, std::optional<WebSlide> slide, QWidget* parent)
    : QWidget(parent)
    , m_slide(std::move(slide))
    , m_page(new SignInPage(this))
{
    setWindowTitle(QStringLiteral("Sign In"));
    setMinimumSize(800, 560);
    resize(1100, 760);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 10, 10, 10);
    bar->setSpacing(10);
    m_back = new QToolButton(this);
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setEnabled(false);
    m_reload = new QToolButton(this);
    m_reload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_reload->setToolTip(QStringLiteral("Reload"));
    m_address = new QLineEdit(this);
    m_address->setPlaceholderText(QStringLiteral("Address"));
    m_spinner = new QProgressBar(this);
    // A 0..0 range makes QProgressBar show an endless busy indicator; its visibility follows the
    // page's loading flag.
    m_spinner->setRange(0, 0);
    m_spinner->setMaximumWidth(60);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setDefault(true);
    bar->addWidget(m_back);
    bar->addWidget(m_reload);
    bar->addWidget(m_address, 1);
    bar->addWidget(m_spinner);
    bar->addWidget(done);

    m_note = new QLabel(this);
    m_note->setContentsMargins(12, 6, 12, 6);
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = m_note->font();
    // The caption is 85% of the label's font, e.g. a 10-point font becomes 8.5 points.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_note->setFont(caption);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(divider(this));
    // With no engine profile, m_view stays null, so back and reload clicks do nothing and go()
    // only leaves the address waiting in the page, which is never attached.
    if (QWebEngineProfile* engine = profile.profile()) {
        m_view = new QWebEngineView(engine, this);
        column->addWidget(m_view, 1);
        m_page->attach(m_view);
    } else {
        auto* off = new QLabel(profile.unavailableText(), this);
        off->setAlignment(Qt::AlignCenter);
        column->addWidget(off, 1);
    }
    column->addWidget(divider(this));
    column->addWidget(m_note);

    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_view)
            m_view->back();
    });
    connect(m_reload, &QToolButton::clicked, this, [this] {
        if (m_view)
            m_view->reload();
    });
    connect(m_address, &QLineEdit::returnPressed, this, [this] { go(m_address->text()); });
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    connect(m_page, &SignInPage::canGoBackChanged, this, [this] { m_back->setEnabled(m_page->canGoBack()); });
    connect(m_page, &SignInPage::loadingChanged, this, [this] { m_spinner->setVisible(m_page->loading()); });
    connect(m_page, &SignInPage::urlChanged, this, [this] {
        // The field follows redirects and followed links.
        if (std::optional<QString> url = m_page->url())
            m_address->setText(*url);
    });
    // The window deletes itself when closed, including through Done.
    setAttribute(Qt::WA_DeleteOnClose);
    updateNote();
}

void SignInWindow::setSlide(std::optional<WebSlide> slide)
{
    m_slide = std::move(slide);
    updateNote();
}

// Text that signInAddress() turns down is dropped with no feedback.
void SignInWindow::go(const QString& typed)
{
    if (std::optional<QUrl> address = signInAddress(typed))
        m_page->load(*address);
}

QString SignInWindow::noteText() const
{
    return m_note->text();
}

void SignInWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only fills and loads the card's address while the field is empty and the address is not
    // blank, so showing the window again keeps what the user typed or navigated to.
    if (m_slide && m_address->text().isEmpty() && !m_slide->url.trimmed().isEmpty()) {
        m_address->setText(m_slide->url);
        go(m_slide->url);
    }
}

void SignInWindow::updateNote()
{
    // Without a slide the note says the card is gone, while the browser stays usable.
    m_note->setText(m_slide ? QStringLiteral("Signing in here signs in %1 for Korvel's renders. Paste a link from an "
                                             "email into the address bar to follow it here.")
                                  .arg(m_slide->name)
                            : QStringLiteral("This card is gone."));
}

} // namespace korvel
