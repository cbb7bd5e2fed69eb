#include "TessiroKorvel/sources/FeedParser.h"

#include <QDate>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <memory>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace korvel {

namespace {

// A headline or date longer than this is no headline; the rest of a longer text
// is dropped rather than held.
constexpr qsizetype maxText = 256 * 1024;
// libxml2 takes chunk lengths as int.
constexpr qsizetype chunkSize = 1 << 20;

FeedParser* parserOf(void* context)
{
    return static_cast<FeedParser*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

QString fromXml(const xmlChar* text)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

void onStartElement(void* context, const xmlChar* name, const xmlChar** attributes)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const xmlChar** a = attributes; a && a[0]; a += 2)
        pairs.emplace_back(fromXml(a[0]), a[1] ? fromXml(a[1]) : QString());
    parserOf(context)->startElement(fromXml(name), pairs);
}

void onEndElement(void* context, const xmlChar* name)
{
    parserOf(context)->endElement(fromXml(name));
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    if (!parserOf(context)->characters(reinterpret_cast<const char*>(text), length))
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// libxml2 2.9 stops nested entity bombs but not one large entity referenced over
// and over, which costs a parse of the entity at every reference. Each reference
// is charged its text; past the budget, no entity is known any more, which ends
// the reading, and whatever libxml2 still does costs no more than the document.
xmlEntityPtr onGetEntity(void* context, const xmlChar* name)
{
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    if (entity && !parserOf(context)->chargeExpansion(entity->content ? xmlStrlen(entity->content) : 0)) {
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return nullptr;
    }
    return entity;
}

// Only entities whose text is in the document itself are declared; an entity
// naming a file or an address stays undeclared, so a reference to it ends the
// reading instead of loading anything.
void onEntityDecl(
    void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId, xmlChar* content)
{
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY)
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

xmlParserInputPtr onResolveEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

// Errors end the reading and what was read stands; libxml2 would print them otherwise.
void onMessage(void*, const char*, ...)
{
}

xmlSAXHandler feedHandler()
{
    xmlSAXHandler handler {};
    xmlSAXVersion(&handler, 2); // libxml2's own handling of the DTD's internal subset
    // The first interface's element events give the names as written, without
    // namespace processing.
    handler.initialized = 1;
    handler.startElementNs = nullptr;
    handler.endElementNs = nullptr;
    handler.startElement = onStartElement;
    handler.endElement = onEndElement;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCharacters;
    handler.comment = nullptr;
    handler.processingInstruction = nullptr;
    handler.reference = nullptr;
    handler.entityDecl = onEntityDecl;
    handler.getEntity = onGetEntity;
    handler.unparsedEntityDecl = nullptr;
    handler.externalSubset = nullptr; // never fetch the DTD a document names
    handler.resolveEntity = onResolveEntity;
    handler.warning = onMessage;
    handler.error = onMessage;
    handler.fatalError = onMessage;
    handler.serror = nullptr;
    return handler;
}

// Encoding and input errors go to libxml2's per-thread generic channel, which
// prints; silenced for the reading and restored after.
class QuietGenericErrors
{
public:
    QuietGenericErrors()
        : m_function(xmlGenericError)
        , m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, onMessage);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_function); }
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    xmlGenericErrorFunc m_function;
    void* m_context;
};

struct ContextFree
{
    void operator()(xmlParserCtxtPtr context) const
    {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

} // namespace

FeedParser::Result FeedParser::parse(const QByteArray& document)
{
    FeedParser parser;
    // An honest document yields about its own size in text, a little more with entities.
    parser.m_budgetLeft = 4 * document.size() + 1024 * 1024;
    const QuietGenericErrors quiet;
    xmlSAXHandler handler = feedHandler();
    std::unique_ptr<xmlParserCtxt, ContextFree> context(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
    if (!context)
        return parser.m_result;
    context->_private = &parser;
    // Entities declared in the document are expanded within libxml2's limits
    // (no XML_PARSE_HUGE); nothing is fetched.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    for (qsizetype at = 0; at < document.size(); at += chunkSize) {
        const int length = int(std::min(chunkSize, document.size() - at));
        if (xmlParseChunk(context.get(), document.constData() + at, length, 0) != XML_ERR_OK)
            return parser.m_result;
    }
    xmlParseChunk(context.get(), nullptr, 0, 1);
    return parser.m_result;
}

bool FeedParser::wantsText(const QString& name) const
{
    return name == QLatin1String("title") || name == QLatin1String("link") || name == QLatin1String("pubdate")
        || name == QLatin1String("published") || name == QLatin1String("updated") || name == QLatin1String("dc:date");
}

void FeedParser::startElement(const QString& elementName, const std::vector<std::pair<QString, QString>>& attributes)
{
    if (m_stopped)
        return;
    const QString name = elementName.toLower();
    m_path.push_back(name);
    if (wantsText(name)) {
        if (m_reading++ == 0)
            m_text.clear();
        m_textStart.push_back(m_text.size());
    } else {
        m_textStart.push_back(-1);
    }

    if (name == QLatin1String("rss") || name == QLatin1String("feed") || name == QLatin1String("rdf:rdf")) {
        m_result.isFeed = true;
        return;
    }
    if (name == QLatin1String("item") || name == QLatin1String("entry")) {
        m_item = Item();
        m_itemDepth = m_path.size();
        return;
    }
    // An entry's own link only: an aggregator's <source> carries links of its own.
    if (name == QLatin1String("link") && m_item && m_path.size() == m_itemDepth + 1) {
        const auto find = [&](QLatin1String key) -> const QString* {
            for (const auto& [attribute, value] : attributes)
                if (attribute == key)
                    return &value;
            return nullptr;
        };
        const QString* href = find(QLatin1String("href"));
        if (!href)
            return;
        const QString* rel = find(QLatin1String("rel"));
        if (!rel || *rel == QLatin1String("alternate"))
            m_item->link = *href;
    }
}

bool FeedParser::chargeExpansion(qint64 length)
{
    m_budgetLeft -= length;
    m_stopped = m_stopped || m_budgetLeft < 0;
    return !m_stopped;
}

bool FeedParser::characters(const char* utf8, int length)
{
    if (!chargeExpansion(length))
        return false;
    if (m_reading > 0 && m_text.size() < maxText)
        m_text += QString::fromUtf8(utf8, std::min<qsizetype>(length, maxText));
    return true;
}

void FeedParser::endElement(const QString& elementName)
{
    if (m_stopped || m_path.empty())
        return;
    const QString name = elementName.toLower();
    const qsizetype start = m_textStart.back();
    // All character data inside the element, its children's included.
    const QString value = start >= 0 ? m_text.mid(start).trimmed() : QString();

    if (!m_item) {
        if (name == QLatin1String("title") && !m_result.title && m_path.size() <= 3)
            m_result.title = cleanText(value);
    } else if (name == QLatin1String("item") || name == QLatin1String("entry")) {
        if (!m_item->title.isEmpty())
            m_result.items.push_back(*m_item);
        m_item.reset();
    } else if (m_path.size() == m_itemDepth + 1) {
        // The entry's own children only: a <source><title> names the source, not the story.
        if (name == QLatin1String("title")) {
            m_item->title = cleanText(value);
        } else if (name == QLatin1String("pubdate") || name == QLatin1String("published")
            || name == QLatin1String("updated") || name == QLatin1String("dc:date")) {
            if (!m_item->published)
                m_item->published = parseDate(value);
        } else if (name == QLatin1String("link") && !value.isEmpty()) {
            m_item->link = value;
        }
    }

    m_path.pop_back();
    m_textStart.pop_back();
    if (start >= 0 && --m_reading == 0)
        m_text.clear();
}

namespace {

// Reads the fixed forms of feed dates from left to right. Names of weekdays,
// months and zones are English and case-insensitive, as the en_US_POSIX
// formatters the forms come from read them.
class DateScanner
{
public:
    explicit DateScanner(QStringView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at == m_text.size(); }
    bool skip(QChar c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // One or more spaces or tabs.
    bool spaces()
    {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\t'))
            ++m_at;
        return m_at > from;
    }
    // Between `least` and `most` ASCII digits, with their count.
    std::optional<std::pair<int, int>> number(int least, int most)
    {
        int value = 0;
        int count = 0;
        while (count < most && m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            value = value * 10 + (m_text[m_at].unicode() - u'0');
            ++count;
            ++m_at;
        }
        if (count < least || (m_at < m_text.size() && m_text[m_at].isDigit()))
            return std::nullopt;
        return std::pair { value, count };
    }
    // A run of ASCII letters.
    QString word()
    {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && m_text[m_at].isLetter() && m_text[m_at].unicode() < 128)
            ++m_at;
        return m_text.mid(from, m_at - from).toString().toLower();
    }
    qsizetype position() const { return m_at; }
    void rewind(qsizetype to) { m_at = to; }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

std::optional<int> monthNumber(const QString& name)
{
    static const std::array<const char*, 12> months { "january", "february", "march", "april", "may", "june", "july",
        "august", "september", "october", "november", "december" };
    for (int i = 0; i < 12; ++i) {
        const QLatin1String full(months[i]);
        if (name == full || name == full.left(3))
            return i + 1;
    }
    return std::nullopt;
}

bool isWeekday(const QString& name)
{
    static const std::array<const char*, 7> days { "sunday", "monday", "tuesday", "wednesday", "thursday", "friday",
        "saturday" };
    for (const char* day : days) {
        const QLatin1String full(day);
        if (name == full || name == full.left(3))
            return true;
    }
    return false;
}

// "+0100", "-08", "+01:00": minutes east of UTC.
std::optional<int> numericOffset(DateScanner& scan)
{
    int sign = 0;
    if (scan.skip(u'+'))
        sign = 1;
    else if (scan.skip(u'-'))
        sign = -1;
    else
        return std::nullopt;
    const auto hours = scan.number(1, 4);
    if (!hours)
        return std::nullopt;
    int h = hours->first;
    int m = 0;
    if (hours->second > 2) {
        if (hours->second != 4)
            return std::nullopt;
        h = hours->first / 100;
        m = hours->first % 100;
    } else if (scan.skip(u':')) {
        const auto minutes = scan.number(2, 2);
        if (!minutes)
            return std::nullopt;
        m = minutes->first;
    }
    if (h > 23 || m > 59)
        return std::nullopt;
    return sign * (h * 60 + m);
}

enum class ZoneForm { numeric, abbreviation };

struct Zone
{
    int offsetMinutes;
    ZoneForm form;
};

// The zone at the end of an RFC 822 date: an offset, UTC under one of its names
// (optionally with an offset), or a North American abbreviation, which only the
// full form with weekday and seconds reads.
std::optional<Zone> zone(DateScanner& scan)
{
    if (auto offset = numericOffset(scan))
        return Zone { *offset, ZoneForm::numeric };
    const QString name = scan.word();
    if (name == QLatin1String("z"))
        return Zone { 0, ZoneForm::numeric };
    if (name == QLatin1String("gmt") || name == QLatin1String("utc") || name == QLatin1String("ut")) {
        if (scan.atEnd())
            return Zone { 0, ZoneForm::numeric };
        if (auto offset = numericOffset(scan))
            return Zone { *offset, ZoneForm::numeric };
        return std::nullopt;
    }
    static const std::array<std::pair<const char*, int>, 12> abbreviations { {
        { "est", -5 },
        { "edt", -4 },
        { "cst", -6 },
        { "cdt", -5 },
        { "mst", -7 },
        { "mdt", -6 },
        { "pst", -8 },
        { "pdt", -7 },
        { "akst", -9 },
        { "akdt", -8 },
        { "hst", -10 },
        { "hdt", -9 },
    } };
    for (const auto& [abbreviation, hours] : abbreviations)
        if (name == QLatin1String(abbreviation))
            return Zone { hours * 60, ZoneForm::abbreviation };
    return std::nullopt;
}

std::optional<Moment> moment(int year, int month, int day, int hour, int minute, double second, int offsetMinutes)
{
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second >= 60)
        return std::nullopt;
    const double days = double(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay());
    return Moment::fromUnix(days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60);
}

// "2025-06-10T04:00:00Z", "2025-06-10T04:00:00.250+02:00": a full date, the
// letter T, a full time with optional fraction and a zone.
std::optional<Moment> internetDate(QStringView text)
{
    DateScanner scan(text);
    const auto year = scan.number(4, 4);
    if (!year || !scan.skip(u'-'))
        return std::nullopt;
    const auto month = scan.number(2, 2);
    if (!month || !scan.skip(u'-'))
        return std::nullopt;
    const auto day = scan.number(2, 2);
    if (!day || !scan.skip(u'T'))
        return std::nullopt;
    const auto hour = scan.number(2, 2);
    if (!hour || !scan.skip(u':'))
        return std::nullopt;
    const auto minute = scan.number(2, 2);
    if (!minute || !scan.skip(u':'))
        return std::nullopt;
    const auto second = scan.number(2, 2);
    if (!second)
        return std::nullopt;
    double fraction = 0;
    if (scan.skip(u'.')) {
        const qsizetype from = scan.position();
        const auto digits = scan.number(1, 9);
        if (!digits)
            return std::nullopt;
        fraction = digits->first / std::pow(10.0, double(scan.position() - from));
    }
    int offset = 0;
    if (!scan.skip(u'Z')) {
        const auto numeric = numericOffset(scan);
        if (!numeric)
            return std::nullopt;
        offset = *numeric;
    }
    if (!scan.atEnd())
        return std::nullopt;
    return moment(year->first, month->first, day->first, hour->first, minute->first, second->first + fraction, offset);
}

// "Tue, 10 Jun 2025 04:00:00 GMT" and its three shorter forms. A day may have
// one digit and a year two (RFC 822 allows both; two-digit years count as RFC
// 2822 says, 00-49 as 2000-2049 and 50-99 as 1950-1999).
std::optional<Moment> mailDate(QStringView text)
{
    DateScanner scan(text);
    bool weekday = false;
    const qsizetype start = scan.position();
    const QString first = scan.word();
    if (!first.isEmpty()) {
        if (!isWeekday(first) || !scan.skip(u',') || !scan.spaces())
            return std::nullopt;
        weekday = true;
    } else {
        scan.rewind(start);
    }
    const auto day = scan.number(1, 2);
    if (!day || !scan.spaces())
        return std::nullopt;
    const auto month = monthNumber(scan.word());
    if (!month || !scan.spaces())
        return std::nullopt;
    const auto year = scan.number(2, 4);
    if (!year || !scan.spaces())
        return std::nullopt;
    int fullYear = year->first;
    if (year->second == 2)
        fullYear += year->first < 50 ? 2000 : 1900;
    else if (year->second == 3)
        fullYear += 1900;
    const auto hour = scan.number(1, 2);
    if (!hour || !scan.skip(u':'))
        return std::nullopt;
    const auto minute = scan.number(1, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    const bool seconds = scan.skip(u':');
    if (seconds) {
        const auto value = scan.number(1, 2);
        if (!value)
            return std::nullopt;
        second = value->first;
    }
    if (!scan.spaces())
        return std::nullopt;
    const auto z = zone(scan);
    if (!z || !scan.atEnd())
        return std::nullopt;
    // The four forms: with weekday and seconds any zone; without the weekday, or
    // without seconds, only a numeric zone or UTC.
    if ((!weekday || !seconds) && z->form == ZoneForm::abbreviation)
        return std::nullopt;
    if (!weekday && !seconds)
        return std::nullopt;
    return moment(fullYear, *month, day->first, hour->first, minute->first, second, z->offsetMinutes);
}

} // namespace

std::optional<Moment> FeedParser::parseDate(const QString& text)
{
    if (auto date = internetDate(text))
        return date;
    return mailDate(text);
}

QString FeedParser::cleanText(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QString clean = text;
    clean.remove(tag);
    // "&amp;" last, so that an escaped entity ("&amp;lt;") is decoded once, not twice.
    static const std::array<std::pair<QLatin1String, QLatin1String>, 7> entities { {
        { QLatin1String("&quot;"), QLatin1String("\"") },
        { QLatin1String("&#39;"), QLatin1String("'") },
        { QLatin1String("&apos;"), QLatin1String("'") },
        { QLatin1String("&lt;"), QLatin1String("<") },
        { QLatin1String("&gt;"), QLatin1String(">") },
        { QLatin1String("&nbsp;"), QLatin1String(" ") },
        { QLatin1String("&amp;"), QLatin1String("&") },
    } };
    for (const auto& [entity, replacement] : entities)
        clean.replace(entity, replacement);
    return clean.simplified();
}

} // namespace korvel
