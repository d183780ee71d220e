/*
 * Looks up texts and formats byte counts in the process's default locale, and builds coloured
 * plain-text labels. The locale is read at each call, so a change reaches the next lookup, while a
 * label already made keeps its text until someone sets it again.
 */
#include "ui/design/UiText.h"

#include "l10n/L10n.h"
#include "ui/design/Design.h"

#include <QLabel>
#include <QTextDocument>

namespace drovenkel::UiText {

QLocale locale()
{
    return QLocale();
}

namespace {

std::function<void(const QString&)>& missingKeyObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

} // namespace

void setMissingKeyObserver(std::function<void(const QString& key)> observer)
{
    missingKeyObserver() = std::move(observer);
}

QString t(const QString& key)
{
    const L10nBundle bundle = L10n::bundle(locale());
    if (auto text = bundle.text(key))
        return *text;
    if (missingKeyObserver() && !key.isEmpty())
        missingKeyObserver()(key);
    return key;
}

QString bytes(qint64 bytes)
{
    return L10n::byteCount(bytes, locale());
}

void setColor(QWidget* widget, const QColor& color)
{
    // Starts from the widget's own palette, so the other colours stay as they are.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QString plainToolTip(const QString& text)
{
    // The conversion escapes the markup, so a file named <b>x</b> shows its angle brackets.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

QLabel* label(const QString& text, const QFont& font, DKColorRole role, qreal opacity, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    setColor(l, Design::color(role, opacity));
    return l;
}

} // namespace drovenkel::UiText
