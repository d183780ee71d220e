#pragma once

#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace drovenkel::testing {

// The German texts speak to the user as "du". "Sie", "Ihr…" and "Ihnen" capitalised inside a
// sentence can only be the formal address ("Leeren Sie", "nach Ihrer Wahl"); at the start of a
// sentence they read like the pronoun "they" or "it" and are left alone. Returns each finding
// with a little context.
inline QStringList formalAddressIn(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("\\b(Sie|Ihr|Ihre|Ihren|Ihrem|Ihrer|Ihres|Ihnen)\\b"));
    static const QString sentenceStart = QStringLiteral(".!?:\"„“»");
    QStringList found;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        qsizetype before = m.capturedStart() - 1;
        while (before >= 0 && text.at(before).isSpace())
            --before;
        if (before < 0 || sentenceStart.contains(text.at(before)))
            continue;
        const qsizetype from = std::max<qsizetype>(0, m.capturedStart() - 30);
        found << text.mid(from, m.capturedEnd() - from + 20).simplified();
    }
    return found;
}

} // namespace drovenkel::testing
