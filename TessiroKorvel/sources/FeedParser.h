#pragma once

#include "platform/Moment.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <optional>
#include <vector>

namespace korvel {

// Reads one RSS 2.0, RSS 1.0 or Atom document into its title and entries, with
// one set of rules for the three dialects, from libxml2's event-driven parser:
// nothing of the document is kept but the open element names, the text of the
// element being read and the entries found.
//
// Element names arrive as written (no namespace processing: "dc:date",
// "rdf:RDF"). The parser reads every encoding the document declares, never
// touches the network or a file (no external entity, no external DTD), and
// keeps libxml2's limits on entity expansion and nesting. A malformed document
// simply ends the reading: what was finished before the error stands.
class FeedParser
{
public:
    struct Item
    {
        QString title; // cleaned, never empty in a result
        std::optional<Moment> published;
        std::optional<QString> link;

        bool operator==(const Item&) const = default;
    };

    struct Result
    {
        std::optional<QString> title;
        std::vector<Item> items; // in document order
        bool isFeed = false; // an rss, feed or rdf:RDF element started

        bool operator==(const Result&) const = default;
    };

    // The whole reading of one document.
    static Result parse(const QByteArray& document);

    // Tags removed, the common HTML entities decoded, white space collapsed.
    static QString cleanText(const QString& text);
    // An ISO 8601 internet date and time, or one of the RFC 822 forms feeds use:
    // "Tue, 10 Jun 2025 04:00:00 GMT", with a numeric zone, without the weekday,
    // without seconds. None for anything else.
    static std::optional<Moment> parseDate(const QString& text);

    // The parser's events; `parse` wires them to libxml2.
    void startElement(const QString& name, const std::vector<std::pair<QString, QString>>& attributes);
    // False once the document has yielded more text than it can hold honestly;
    // the reading then ends where it stands.
    bool characters(const char* utf8, int length);
    bool chargeExpansion(qint64 length);
    void endElement(const QString& name);
    const Result& result() const { return m_result; }

private:
    bool wantsText(const QString& name) const;

    Result m_result;
    std::vector<QString> m_path; // open elements, lower-cased, outermost first
    std::vector<qsizetype> m_textStart; // where each open element's text begins in m_text
    QString m_text; // character data since the outermost open element that reads its text
    int m_reading = 0; // open elements that read their text
    std::optional<Item> m_item;
    std::size_t m_itemDepth = 0; // the size of m_path with the entry's own element open
    qint64 m_budgetLeft = std::numeric_limits<qint64>::max();
    bool m_stopped = false;
};

} // namespace korvel
