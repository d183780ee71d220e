#pragma once

#include "history/ScanChangeSummary.h"

#include <QWidget>

class QAbstractButton;

namespace drovenkel {

class PanelBox;

// The largest gains and losses since the last comparable scan, with a button that puts the
// same list on the clipboard as plain text.
class TopMoversView : public QWidget {
    Q_OBJECT
public:
    explicit TopMoversView(ScanChangeSummary summary, QWidget* parent = nullptr);

    QAbstractButton* copyButton() const { return m_copy; }
    bool didCopy() const { return m_didCopy; }
    // How long the button says "copied" after a press.
    static constexpr int kCopiedMilliseconds = 2000;

private:
    void copy();
    void showCopied(bool copied);

    ScanChangeSummary m_summary;
    QAbstractButton* m_copy;
    bool m_didCopy = false;
};

} // namespace drovenkel
