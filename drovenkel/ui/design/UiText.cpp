#include "ui/design/UiText.h"

#include "l10n/L10n.h"
#include "ui/design/Design.h"

namespace drovenkel::UiText {

QLocale locale()
{
    return QLocale();
}

QString t(const QString& key)
{
    return L10n::string(key, L10n::bundle(locale()));
}

QString bytes(qint64 bytes)
{
    return L10n::byteCount(bytes, locale());
}

void setColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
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
