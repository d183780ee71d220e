/*
 * Checks the search query as data, without searching any files: its readable description, the
 * patterns its rules produce and its JSON form. The description and the emptiness check both pass
 * over blank text and blank rules. Values are escaped on their way into a pattern unless the
 * operation is a regular expression. Decoding takes back what encoding wrote and throws on a
 * missing key or an unknown name.
 */
#include "analysis/files/FileSearchEngine.h"
#include "analysis/files/FileSearchQuery.h"
#include "core/JsonCoding.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

FileSearchRule queryRule(FileSearchField field, FileSearchOperation operation, const QString& value)
{
    return {newUuid(), field, operation, value};
}

} // namespace

TEST(FileSearchQuery, DescriptionOfAQuery)
{
    using F = FileSearchField;
    using O = FileSearchOperation;
    FileSearchQuery q;
    q.text = QStringLiteral("  report\n");
    q.combination = FileSearchCombination::any;
    // The middle rule holds only white space. It stays in q.rules but is left out of the
    // description and of activeRules, which gives two of three.
    q.rules = {queryRule(F::name, O::beginsWith, QStringLiteral("Q1")), queryRule(F::path, O::contains, QStringLiteral(" \t")),
               queryRule(F::fileExtension, O::exact, QStringLiteral("pdf"))};
    // The text is trimmed and tied to the rules by AND even when the combination is "any", because
    // it must match in addition to them. The trailing i marks a search that ignores case.
    EXPECT_EQ(FileSearchEngine::regexDescription(q),
              QStringLiteral("name|path: /report/i  AND  name: /^Q1/i  OR  extension: /^pdf$/i"));
    EXPECT_EQ(q.activeRules().size(), 2u);

    q.caseSensitive = true;
    q.combination = FileSearchCombination::all;
    EXPECT_EQ(FileSearchEngine::regexDescription(q), QStringLiteral("name|path: /report/  AND  name: /^Q1/  AND  extension: /^pdf$/"));

    q.text = QStringLiteral(" \n");
    EXPECT_EQ(FileSearchEngine::regexDescription(q), QStringLiteral("name: /^Q1/  AND  extension: /^pdf$/"));
    // The text is blank now, but two active rules are left, and they are enough to make a query.
    EXPECT_FALSE(q.isEmpty());

    // Blank rules count nowhere, even one whose value would not compile.
    q.rules = {queryRule(F::name, O::regularExpression, QStringLiteral("  ")), queryRule(F::path, O::contains, QStringLiteral("\n"))};
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(FileSearchEngine::regexDescription(q), QString());

    // The text alone makes a query too, and its dot is escaped so that it stands for a dot and not
    // for any character.
    q.text = QStringLiteral("a.b");
    EXPECT_EQ(FileSearchEngine::regexDescription(q), QStringLiteral("name|path: /a\\.b/"));
}

TEST(FileSearchQuery, PatternsTakeValuesLiterallyExceptRegularExpressions)
{
    using O = FileSearchOperation;
    // Read as an expression, this value means a blank, "a", any character, one or more "b" and a
    // "c". It therefore matches " aXbbc" but not its own text, where "+" follows the "b".
    const QString value = QStringLiteral(" a.b+[c]");
    const struct {
        O operation;
        const char* matching;
        const char* other;
    } cases[] = {
        {O::contains, "x a.b+[c]y", "x aXbb[c]y"},
        {O::beginsWith, " a.b+[c]y", "x a.b+[c]"},
        {O::endsWith, "x a.b+[c]", " a.b+[c]y"},
        {O::exact, " a.b+[c]", "a.b+[c]"}, // the leading space belongs to the value
        {O::regularExpression, " aXbbc", " a.b+[c]"},
    };
    for (const auto& c : cases) {
        const FileSearchRule r = queryRule(FileSearchField::name, c.operation, value);
        // hasMatch looks anywhere in the subject, so beginsWith, endsWith and exact depend on the
        // anchors that pattern() adds.
        const QRegularExpression re(r.pattern());
        // An invalid expression matches nothing, and the check for no match below would then pass
        // for the wrong reason.
        ASSERT_TRUE(re.isValid()) << rawValue(c.operation).toStdString();
        EXPECT_TRUE(re.match(QString::fromUtf8(c.matching)).hasMatch()) << rawValue(c.operation).toStdString();
        EXPECT_FALSE(re.match(QString::fromUtf8(c.other)).hasMatch()) << rawValue(c.operation).toStdString();
    }
}

TEST(FileSearchQuery, CodedFormIsStrict)
{
    FileSearchQuery q;
    q.text = QStringLiteral("x");
    q.rules = {queryRule(FileSearchField::fileExtension, FileSearchOperation::endsWith, QStringLiteral("gz"))};
    q.combination = FileSearchCombination::any;
    const Json j = encode(q);
    EXPECT_EQ(j["rules"][0]["field"], "fileExtension");
    EXPECT_EQ(j["rules"][0]["operation"], "endsWith");
    EXPECT_EQ(j["combination"], "any");
    EXPECT_EQ(decode<FileSearchQuery>(j), q);

    // Edits a copy, so each bad form differs from the valid one in a single place and the error
    // can be put down to that edit.
    const auto broken = [&](const std::function<void(Json&)>& edit) {
        Json copy = j;
        edit(copy);
        return copy;
    };
    // Missing keys are not filled with defaults, and names must be the coded ones: "extension"
    // appears in descriptions, but the JSON form knows only "fileExtension".
    const Json bad[] = {
        broken([](Json& x) { x.erase("caseSensitive"); }),
        broken([](Json& x) { x.erase("rules"); }),
        broken([](Json& x) { x["combination"] = "either"; }),
        broken([](Json& x) { x["rules"][0]["field"] = "extension"; }),
        broken([](Json& x) { x["rules"][0]["operation"] = "matches"; }),
        broken([](Json& x) { x["rules"][0].erase("id"); }),
        broken([](Json& x) { x["rules"][0]["id"] = "not-a-uuid"; }),
        broken([](Json& x) { x["rules"][0].erase("value"); }),
    };
    for (const Json& b : bad)
        EXPECT_THROW(decode<FileSearchQuery>(b), DecodingError) << b.dump();
}

// Only characters with a meaning in a pattern are escaped: the description reads as typed for
// blanks, umlauts and dashes, and every special character still matches itself.
TEST(FileSearchQuery, EscapingTouchesOnlyPatternCharacters)
{
    FileSearchQuery q;
    q.text = QStringLiteral("Rechnung März-2026 #3");
    EXPECT_EQ(FileSearchEngine::regexDescription(q), QStringLiteral("name|path: /Rechnung März-2026 #3/i"));
    const QString special = QStringLiteral("\\*?+[](){}^$|./");
    const QString escaped = escapedPattern(special);
    // Each of the 15 characters gets one backslash of its own, including the slash that delimits
    // patterns in the description.
    EXPECT_EQ(escaped, QStringLiteral("\\\\\\*\\?\\+\\[\\]\\(\\)\\{\\}\\^\\$\\|\\.\\/"));
    // Anchored at both ends, so the escaped pattern has to cover the whole string and not just a
    // part of it.
    const QRegularExpression re(QLatin1Char('^') + escaped + QLatin1Char('$'));
    ASSERT_TRUE(re.isValid());
    EXPECT_TRUE(re.match(special).hasMatch());
    for (const QString& text : {QStringLiteral("a-b c"), QStringLiteral("ä ß #1 %@!~'\"")})
        EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + escapedPattern(text) + QLatin1Char('$')).match(text).hasMatch())
            << text.toStdString();
}
