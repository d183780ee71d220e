#pragma once

#include <QVariant>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QComboBox;

namespace drovenkel {

// A choice among a few options: a segmented row while it fits the offered width, else a
// pop-up menu. The title is the accessibility label, looked up.
class DKResponsivePicker : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString text; // shown as given
        QVariant value;
    };

    DKResponsivePicker(const QString& titleKey, std::vector<Option> options, QWidget* parent = nullptr);

    QVariant selection() const;
    void setSelection(const QVariant& value);
    bool showsSegments() const;
    // The width the segmented row needs.
    int segmentedWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectionChanged(const QVariant& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose(int index);
    void updateMode();

    std::vector<Option> m_options;
    int m_index = -1;
    QWidget* m_segments;
    QButtonGroup* m_group;
    QComboBox* m_menu;
};

} // namespace drovenkel
